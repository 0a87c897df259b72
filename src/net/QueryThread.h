#pragma once
// A worker thread that runs one executable once, or over and over until a
// cycle fails or the thread is asked to terminate. Every DoExecute is
// followed by DoFinished on the main thread; the worker waits for it.
// The thread frees itself (on the main thread) when its run has ended.

#include <QPointer>
#include <QThread>

#include "NetInterfaces.h"

namespace zefo {

class TQueryThread : public QThread {
  Q_OBJECT

 public:
  // Created suspended: Start() runs it. bLoop = false runs one cycle.
  TQueryThread(IExecutablePtr exe, bool bLoop);
  ~TQueryThread() override;

  // Creates and starts a thread. The pointer clears itself once the thread
  // has freed itself; keep it only to ask for termination.
  static QPointer<TQueryThread> Run(IExecutablePtr exe, bool bLoop = false);

  void Start();
  // Asks the loop to end after the running cycle; never waits.
  void Terminate() { requestInterruption(); }
  bool Terminated() const { return isInterruptionRequested(); }

  int Interval = 0;  // kept for callers; the loop has no pause of its own

  // Query threads that exist (running or about to free themselves).
  static int LiveCount();

  // Main thread, when the application quits: no hand-over runs any more,
  // running transfers are aborted, and the workers are waited for (at most
  // waitMs) and freed. True when every worker ended.
  static bool ShutdownAll(int waitMs);
  // Main thread, once at start: runs ShutdownAll when the event loop ends
  // (QCoreApplication::aboutToQuit), while the windows still exist.
  static void ShutdownOnQuit(int waitMs = kQuitWaitMs);
  static constexpr int kQuitWaitMs = 5000;
  // Checked by transfers and blocking reads to give up early.
  static bool ShuttingDown();
  // Tests only: accept threads and hand-overs again after ShutdownAll.
  static void ResetShutdownForTesting();

 protected:
  void run() override;

 private:
  void FreeSelf();

  IExecutablePtr FExe;
  bool FRunOnce;
  int FThreadId = 0;  // the worker's id, for the log lines
};

}  // namespace zefo
