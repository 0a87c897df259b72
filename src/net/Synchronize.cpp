#include "net/Synchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zefo {
namespace {

// Never destroyed: a worker may still wait on them while the process exits,
// and destroying a condition variable with waiters hangs the exit.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;
bool g_shutDown = false;
int g_waiting = 0;
QPointer<QObject> g_target;  // a main-thread object that receives the calls

struct TPending {
  bool done = false;
  bool ran = false;
};

}  // namespace

void InitSynchronize() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_shutDown = false;
  if (!g_target) g_target = QCoreApplication::instance();
}

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool Synchronize(const std::function<void()>& fn) {
  if (IsMainThread()) {
    if (SynchronizeShutDown()) return false;
    fn();
    return true;
  }
  auto pending = std::make_shared<TPending>();
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_shutDown || !g_target) return false;
    QMetaObject::invokeMethod(
        g_target.data(),
        [pending, fn] {
          {
            std::lock_guard<std::mutex> inner(g_lock);
            if (g_shutDown || pending->done) {
              pending->done = true;
              g_changed.notify_all();
              return;
            }
          }
          fn();
          std::lock_guard<std::mutex> inner(g_lock);
          pending->ran = true;
          pending->done = true;
          g_changed.notify_all();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock<std::mutex> guard(g_lock);
  ++g_waiting;
  g_changed.wait(guard, [&] { return pending->done || g_shutDown; });
  --g_waiting;
  // Released by a shutdown before the call ran: it must never run later
  // (a re-armed hand-over would otherwise call into what this worker has
  // since freed).
  pending->done = true;
  return pending->ran;
}

void ShutdownSynchronize() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_shutDown = true;
  g_changed.notify_all();
}

bool SynchronizeShutDown() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_shutDown;
}

int SynchronizeWaiting() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_waiting;
}

}  // namespace zefo
