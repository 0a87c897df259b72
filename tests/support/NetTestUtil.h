#pragma once
// Test doubles of the request framework (scripted and blocking getters) and
// waiting for its workers.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "LogCapture.h"
#include "WaitFor.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/WorkerRegistry.h"

namespace zefo::test {

// Every query thread of the test has freed itself.
inline bool WaitForThreadsGone(int timeoutMs = 10000) {
  return WaitFor([] { return TQueryThread::LiveCount() == 0; }, timeoutMs);
}

// Every request made so far has been answered and its reply handled on the
// main thread (a query thread goes only after its hand-over ran): no query
// thread lives but `looping` ones (a push connection's), and none waits for
// a place. What a reply would change has changed by then.
inline bool RepliesHandled(int looping = 0) {
  return TQueryThread::LiveCount() == looping && TQueryThread::WaitingRequests() == 0;
}

// A getter that answers from a script: each entry is a text and a result
// code. Past the script it fails.
class ScriptedGetter : public TGetDataBase {
 public:
  struct TStep {
    QString text;
    int code;
  };
  ScriptedGetter(TNotifyEvent onFail, QList<TStep> steps)
      : TGetDataBase(std::move(onFail)), FSteps(std::move(steps)) {}
  QString Get(int& resultCode) override {
    std::lock_guard<std::mutex> guard(FLock);
    const int index = FCalls++;
    if (index >= FSteps.size()) {
      resultCode = -1;
      return QString();
    }
    resultCode = FSteps[index].code;
    return FSteps[index].text;
  }
  int Calls() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCalls;
  }

 private:
  mutable std::mutex FLock;
  QList<TStep> FSteps;
  int FCalls = 0;
};

// A getter whose Get blocks until released (or until shutdown), then
// answers "released".
class BlockingGetter : public TGetDataBase {
 public:
  using TGetDataBase::TGetDataBase;
  QString Get(int& resultCode) override {
    std::unique_lock<std::mutex> guard(FLock);
    ++FCalls;
    FEntered = true;
    FChanged.notify_all();
    while (!FReleased && !TWorkerRegistry::ShuttingDown()) {
      FChanged.wait_for(guard, std::chrono::milliseconds(5));
    }
    resultCode = FReleased ? 1 : -1;
    return FReleased ? QStringLiteral("released") : QString();
  }
  void Release() {
    std::lock_guard<std::mutex> guard(FLock);
    FReleased = true;
    FChanged.notify_all();
  }
  bool Entered() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FEntered;
  }
  int Calls() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCalls;
  }

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FEntered = false;
  bool FReleased = false;
  int FCalls = 0;
};

}  // namespace zefo::test
