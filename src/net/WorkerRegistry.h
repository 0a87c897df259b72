#pragma once
// Every worker thread of the process belongs to a kind registered here: the
// request threads (and the push thread, which is one of them) and the
// download queue. When the application quits, the hand-over to the main
// thread is shut down first (so no worker stays blocked in it and no
// handler runs any more), then each kind aborts what it runs and is waited
// for, while the windows still exist.

#include <QDeadlineTimer>
#include <functional>

namespace zefo {

class TWorkerRegistry {
 public:
  struct TKind {
    const char* name = "";
    // Aborts the kind's work and waits at most until the deadline; true
    // when every worker of the kind has ended.
    std::function<bool(const QDeadlineTimer& deadline)> shutdown;
    // Tests only: the kind takes work again.
    std::function<void()> resetForTesting;
  };
  // Once per kind, at its first use.
  static void AddKind(TKind kind);

  // Main thread. True when every worker of every kind ended within waitMs.
  static bool ShutdownAll(int waitMs);
  // Main thread, once at start: ShutdownAll when the event loop ends
  // (QCoreApplication::aboutToQuit).
  static void ShutdownOnQuit(int waitMs = kQuitWaitMs);
  static constexpr int kQuitWaitMs = 5000;
  // Checked by transfers and blocking reads to give up early.
  static bool ShuttingDown();
  // Tests only: every kind takes work again after ShutdownAll.
  static void ResetShutdownForTesting();
};

}  // namespace zefo
