/*
 * Keeps a process-wide list of worker kinds and a shutdown flag. ShutdownAll raises the flag,
 * closes the hand-over to the main thread, then calls each kind's shutdown against one shared
 * deadline, so all the kinds together get at most waitMs. ResetShutdownForTesting lowers the flag,
 * re-arms the hand-over and resets each kind.
 */
#include "net/WorkerRegistry.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <vector>

#include "net/Synchronize.h"
#include "shell/CommonLog.h"

namespace zefo {
namespace {

std::atomic<bool> g_shuttingDown{false};

// Never destroyed: a late worker may still ask while the process exits.
std::mutex& g_lock = *new std::mutex;
std::vector<TWorkerRegistry::TKind>& Kinds() {
  static auto& kinds = *new std::vector<TWorkerRegistry::TKind>;
  return kinds;
}

// Returns a copy so the callbacks run without the lock held; a kind added while the loop runs is
// not visited.
std::vector<TWorkerRegistry::TKind> KindsNow() {
  std::lock_guard<std::mutex> guard(g_lock);
  return Kinds();
}

}  // namespace

void TWorkerRegistry::AddKind(TKind kind) {
  std::lock_guard<std::mutex> guard(g_lock);
  Kinds().push_back(std::move(kind));
}

bool TWorkerRegistry::ShutdownAll(int waitMs) {
  // Raised before anything is waited for, so TQueryThread::Start and the request queue refuse new
  // work during the wait.
  g_shuttingDown = true;
  ShutdownSynchronize();
  // The deadline is shared: with waitMs 5000, a kind that takes 4000 leaves the next kind about
  // 1000.
  const QDeadlineTimer deadline(waitMs);
  bool allEnded = true;
  for (const TKind& kind : KindsNow()) {
    if (kind.shutdown && !kind.shutdown(deadline)) {
      allEnded = false;
      LogError(QStringLiteral("TWorkerRegistry: %1 workers did not end at shutdown")
                   .arg(QLatin1String(kind.name)));
    }
  }
  return allEnded;
}

void TWorkerRegistry::ShutdownOnQuit(int waitMs) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                   [waitMs] { ShutdownAll(waitMs); });
}

bool TWorkerRegistry::ShuttingDown() { return g_shuttingDown; }

void TWorkerRegistry::ResetShutdownForTesting() {
  g_shuttingDown = false;
  InitSynchronize();
  for (const TKind& kind : KindsNow())
    if (kind.resetForTesting) kind.resetForTesting();
}

}  // namespace zefo
