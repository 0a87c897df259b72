#pragma once
// The three pieces of an exchange with the service: a getter that fetches a
// text on a worker thread, a handler that consumes it on the main thread, and
// an executable that ties the two together. All are reference-counted
// (std::shared_ptr); an object lives while some reference to it exists.

#include <QString>
#include <functional>
#include <memory>

namespace zefo {

class IExecutable;
class IOnData;

// A failure notice; the sender is the executable whose request failed.
using TNotifyEvent = std::function<void(IExecutable* sender)>;
// Raised by a handler that stored a text; read it through GetData.
using TInterfacedNotifyEvent = std::function<void(IOnData& data)>;

class IExecutable {
 public:
  virtual ~IExecutable() = default;
  // Worker thread: one unit of work; true to go on.
  virtual bool DoExecute() = 0;
  // A no-op hook the thread never calls.
  virtual void DoStop() = 0;
  // Main thread, after each DoExecute.
  virtual void DoFinished() = 0;
};

class IGetData {
 public:
  virtual ~IGetData() = default;
  // Worker thread: fetches one text; resultCode < 0 means failure.
  virtual QString Get(int& resultCode) = 0;
  virtual TNotifyEvent GetOnFail() const = 0;
  virtual void SetOnFail(TNotifyEvent onFail) = 0;
};

class IHandleData {
 public:
  virtual ~IHandleData() = default;
  // Main thread: consumes a fetched text, also an empty one.
  virtual void HandleData(const QString& data) = 0;
};

class IOnData {
 public:
  virtual ~IOnData() = default;
  virtual TInterfacedNotifyEvent GetOnData() const = 0;
  virtual void SetOnData(TInterfacedNotifyEvent onData) = 0;
  virtual QString GetData() const = 0;
};

using IExecutablePtr = std::shared_ptr<IExecutable>;
using IGetDataPtr = std::shared_ptr<IGetData>;
using IHandleDataPtr = std::shared_ptr<IHandleData>;

}  // namespace zefo
