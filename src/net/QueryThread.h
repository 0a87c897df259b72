#pragma once
// A worker thread that runs one executable once, or over and over until a
// cycle fails or the thread is asked to terminate. Every DoExecute is
// followed by DoFinished on the main thread; the worker waits for it.
// The thread frees itself (on the main thread) when its run has ended.

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include "net/NetInterfaces.h"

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
  // Asks the loop to end after the running cycle, and wakes a read that
  // waits on WakeFd; never waits.
  void Terminate();
  bool Terminated() const { return isInterruptionRequested(); }
  // Readable once Terminate has been asked: a blocking read polls it beside
  // its socket, so it sleeps until data or the stop comes, with no time
  // slices. -1 when none could be made.
  int WakeFd() const { return FWakeFd; }

  int Interval = 0;  // kept for callers; the loop has no pause of its own

  // Query threads that exist (running or about to free themselves).
  static int LiveCount();
  // Requests of RunRequest waiting for one of the kMaxRunningRequests
  // places.
  static int WaitingRequests();

  // Ends every query thread: asks them to terminate (running transfers see
  // TWorkerRegistry::ShuttingDown and abort), waits until the deadline and
  // frees them. Called by TWorkerRegistry::ShutdownAll, which shuts the
  // hand-over down first. True when every thread ended.
  static bool ShutdownThreads(const QDeadlineTimer& deadline);

 protected:
  void run() override;

 private:
  void FreeSelf();

  IExecutablePtr FExe;
  bool FRunOnce;
  int FWakeFd = -1;
  int FThreadId = 0;  // the worker's id, for the log lines
};

// How many requests of RunRequest run at once.
inline constexpr int kMaxRunningRequests = 8;

// Runs one request on a query thread of its own, as soon as fewer than
// kMaxRunningRequests run (in the order asked for); its reply reaches onData
// on the main thread while owner lives (none is needed for requests whose
// reply nobody reads).
void RunRequest(QObject* owner, IGetDataPtr getter, TInterfacedNotifyEvent onData = nullptr);

}  // namespace zefo
