#include "net/QueryThread.h"

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <deque>
#include <mutex>
#include <set>

#include "net/Executable.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "shell/CommonLog.h"

namespace zefo {
namespace {

std::mutex g_registryLock;
std::set<TQueryThread*>& Registry() {
  static std::set<TQueryThread*> threads;
  return threads;
}

void RegisterKindOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    TWorkerRegistry::AddKind({"request", &TQueryThread::ShutdownThreads, nullptr});
  });
}

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

// Requests run at most kMaxRunningRequests at a time, the rest waiting in
// the order they were asked for: a burst (a pushed feed of thousands of
// fulfilled wishes, each followed) would otherwise start a thread, a socket
// and a wake descriptor per request at once.
class TRequestQueue {
 public:
  void Add(IExecutablePtr exe) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FWaiting.push_back(std::move(exe));
    }
    Pump();
  }
  // Shutdown: what waits never starts.
  void Drop() {
    std::lock_guard<std::mutex> guard(FLock);
    FWaiting.clear();
  }
  int Waiting() const {
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FWaiting.size());
  }

 private:
  void Pump() {
    for (;;) {
      IExecutablePtr next;
      {
        std::lock_guard<std::mutex> guard(FLock);
        if (TWorkerRegistry::ShuttingDown()) FWaiting.clear();
        if (FRunning >= kMaxRunningRequests || FWaiting.empty()) return;
        next = std::move(FWaiting.front());
        FWaiting.pop_front();
        ++FRunning;
      }
      // A thread is always freed, whether it ran or not (when the
      // application quits before it starts): its place is given back then.
      auto* thread = new TQueryThread(std::move(next), false);
      QObject::connect(thread, &QObject::destroyed, [this] {
        {
          std::lock_guard<std::mutex> guard(FLock);
          --FRunning;
        }
        Pump();
      });
      thread->Start();
    }
  }

  mutable std::mutex FLock;
  std::deque<IExecutablePtr> FWaiting;
  int FRunning = 0;
};

TRequestQueue& Requests() {
  static TRequestQueue queue;
  return queue;
}

}  // namespace

TQueryThread::TQueryThread(IExecutablePtr exe, bool bLoop)
    : FExe(std::move(exe)), FRunOnce(!bLoop), FWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  RegisterKindOnce();
  {
    std::lock_guard<std::mutex> guard(g_registryLock);
    Registry().insert(this);
  }
  // Emitted on the worker, delivered on the main thread. Not deleteLater:
  // deferred deletes wait for an event loop level that may never come back.
  QPointer<TQueryThread> self(this);
  connect(
      this, &QThread::finished, QCoreApplication::instance(), [self] { delete self.data(); },
      Qt::QueuedConnection);
}

TQueryThread::~TQueryThread() {
  {
    std::lock_guard<std::mutex> guard(g_registryLock);
    Registry().erase(this);
  }
  FExe.reset();
  LogMedium(QString::asprintf("TQueryThread.Destroying... [%d]", FThreadId));
  wait();
  LogMedium(QString::asprintf("TQueryThread.Destroyed! [%d]", FThreadId));
  if (FWakeFd >= 0) ::close(FWakeFd);
}

void TQueryThread::Terminate() {
  requestInterruption();
  if (FWakeFd >= 0) {
    const uint64_t one = 1;
    (void)!::write(FWakeFd, &one, sizeof one);
  }
}

QPointer<TQueryThread> TQueryThread::Run(IExecutablePtr exe, bool bLoop) {
  auto* thread = new TQueryThread(std::move(exe), bLoop);  // frees itself
  QPointer<TQueryThread> handle(thread);
  thread->Start();
  return handle;
}

void TQueryThread::Start() {
  if (TWorkerRegistry::ShuttingDown()) {
    FreeSelf();  // the application is quitting: nothing starts any more
    return;
  }
  start();
}

void TQueryThread::FreeSelf() {
  QPointer<TQueryThread> self(this);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [self] { delete self.data(); }, Qt::QueuedConnection);
}

void TQueryThread::run() {
  FThreadId = CurrentThreadId();
  LogMedium(QString::asprintf("Thread begin [%d]", FThreadId));
  bool ok = false;
  while (!isInterruptionRequested()) {
    if (FExe) {
      ok = FExe->DoExecute();
      IExecutablePtr exe = FExe;
      if (!Synchronize([exe] { exe->DoFinished(); })) ok = false;  // quitting
    }
    // Without an executable a looping thread would spin for ever.
    if (FRunOnce || isInterruptionRequested() || !ok || !FExe) {
      QThread::yieldCurrentThread();
      break;
    }
  }
  LogMedium(QString::asprintf("Thread end [%d]", FThreadId));
}

int TQueryThread::LiveCount() {
  std::lock_guard<std::mutex> guard(g_registryLock);
  return static_cast<int>(Registry().size());
}

int TQueryThread::WaitingRequests() { return Requests().Waiting(); }

bool TQueryThread::ShutdownThreads(const QDeadlineTimer& deadline) {
  Requests().Drop();
  std::set<TQueryThread*> threads;
  {
    std::lock_guard<std::mutex> guard(g_registryLock);
    threads = Registry();
  }
  for (TQueryThread* thread : threads) thread->Terminate();
  bool allEnded = true;
  for (TQueryThread* thread : threads) {
    if (thread->wait(deadline)) {
      delete thread;  // its queued self-free finds nothing left to free
    } else {
      allEnded = false;
      LogError(QString::asprintf("TQueryThread [%d] did not end at shutdown", thread->FThreadId));
    }
  }
  return allEnded;
}

void RunRequest(QObject* owner, IGetDataPtr getter, TInterfacedNotifyEvent onData) {
  IHandleDataPtr handler =
      onData ? std::static_pointer_cast<IHandleData>(TOnData::Create(owner, std::move(onData)))
             : IHandleDataPtr();
  Requests().Add(TExecutable::Create(std::move(getter), std::move(handler)));
}

}  // namespace zefo
