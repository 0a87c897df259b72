#pragma once
// The ordinary executable, getter base and storing handler.

#include <QObject>
#include <QPointer>
#include <mutex>

#include "net/NetInterfaces.h"

namespace zefo {

// Runs its getter on the worker and hands the result over: a failure goes to
// the getter's OnFail (the handler is not called), a success to the handler,
// also when the text is empty.
class TExecutable : public IExecutable {
 public:
  TExecutable(IGetDataPtr getter, IHandleDataPtr handler);
  static std::shared_ptr<TExecutable> Create(IGetDataPtr getter, IHandleDataPtr handler = nullptr);

  bool DoExecute() override;
  void DoStop() override {}
  void DoFinished() override;

  QString Data() const { return FData; }
  int ResCode() const { return FResCode; }

 private:
  QString FData;
  int FResCode = -1;
  IGetDataPtr FGetter;
  IHandleDataPtr FHandler;
};

class TGetDataBase : public IGetData {
 public:
  explicit TGetDataBase(TNotifyEvent onFail = nullptr);

  TNotifyEvent GetOnFail() const override;
  void SetOnFail(TNotifyEvent onFail) override;
  // The name the log lines carry ("TGetSubscription.Get begin").
  virtual QString ClassName() const { return QStringLiteral("TGetDataBase"); }

 private:
  mutable std::mutex FLock;  // OnFail may be set while a worker reads it
  TNotifyEvent FOnFail;
};

// Stores the text and raises its callback with itself.
class TOnData : public IOnData, public IHandleData, public std::enable_shared_from_this<TOnData> {
 public:
  TOnData() = default;
  explicit TOnData(TInterfacedNotifyEvent onData) : FOnData(std::move(onData)) {}
  static std::shared_ptr<TOnData> Create(TInterfacedNotifyEvent onData = nullptr);
  // The callback is dropped once `owner` is gone, so a reply that arrives
  // after its window closed reaches nobody.
  static std::shared_ptr<TOnData> Create(QObject* owner, TInterfacedNotifyEvent onData);

  void HandleData(const QString& data) override;
  TInterfacedNotifyEvent GetOnData() const override { return FOnData; }
  void SetOnData(TInterfacedNotifyEvent onData) override { FOnData = std::move(onData); }
  QString GetData() const override { return FData; }

 private:
  QString FData;
  TInterfacedNotifyEvent FOnData;
};

// A failure notice that does nothing once `owner` is gone.
TNotifyEvent GuardedNotify(QObject* owner, TNotifyEvent onFail);

}  // namespace zefo
