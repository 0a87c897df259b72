/*
 * Ties a getter and a handler into one executable. DoExecute runs the getter on the worker and
 * keeps its text and result code. DoFinished then routes a negative code to the getter's OnFail
 * and any other code to the handler. The QPointer wrappers drop callbacks whose owner object is
 * gone.
 */
#include "net/Executable.h"

namespace zefo {

TExecutable::TExecutable(IGetDataPtr getter, IHandleDataPtr handler)
    : FGetter(std::move(getter)), FHandler(std::move(handler)) {}

std::shared_ptr<TExecutable> TExecutable::Create(IGetDataPtr getter, IHandleDataPtr handler) {
  return std::make_shared<TExecutable>(std::move(getter), std::move(handler));
}

bool TExecutable::DoExecute() {
  // With no getter FResCode stays -1, so DoExecute returns false and DoFinished has no getter to
  // ask for an OnFail, so nothing is reported.
  if (FGetter) FData = FGetter->Get(FResCode);
  return FResCode >= 0;
}

void TExecutable::DoFinished() {
  if (FResCode < 0) {
    if (FGetter) {
      // Copied out under the getter's lock before the call, so a concurrent SetOnFail cannot swap
      // the function while it runs.
      const TNotifyEvent onFail = FGetter->GetOnFail();
      if (onFail) onFail(this);
    }
    return;
  }
  if (FHandler) FHandler->HandleData(FData);
}

TGetDataBase::TGetDataBase(TNotifyEvent onFail) : FOnFail(std::move(onFail)) {}

TNotifyEvent TGetDataBase::GetOnFail() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FOnFail;
}

void TGetDataBase::SetOnFail(TNotifyEvent onFail) {
  std::lock_guard<std::mutex> guard(FLock);
  FOnFail = std::move(onFail);
}

std::shared_ptr<TOnData> TOnData::Create(TInterfacedNotifyEvent onData) {
  return std::make_shared<TOnData>(std::move(onData));
}

std::shared_ptr<TOnData> TOnData::Create(QObject* owner, TInterfacedNotifyEvent onData) {
  QPointer<QObject> guard(owner);
  // The owner is checked on each call, not when this is built, because replies arrive later on the
  // main thread.
  return Create([guard, onData = std::move(onData)](IOnData& data) {
    if (guard && onData) onData(data);
  });
}

void TOnData::HandleData(const QString& data) {
  FData = data;
  if (FOnData) FOnData(*this);
}

TNotifyEvent GuardedNotify(QObject* owner, TNotifyEvent onFail) {
  QPointer<QObject> guard(owner);
  return [guard, onFail = std::move(onFail)](IExecutable* sender) {
    if (guard && onFail) onFail(sender);
  };
}

}  // namespace zefo
