#pragma once
// Waiting on the main thread: its events run (so replies, timers and
// hand-overs arrive) until a condition holds or a deadline passes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

namespace zefo::test {

inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs the events until the timer has gone off `ticks` times: what a tick
// would change has had its chances.
inline bool WaitForTicks(QTimer* timer, int ticks, int timeoutMs = 20000) {
  int seen = 0;
  const QMetaObject::Connection counting = QObject::connect(timer, &QTimer::timeout, [&seen] { ++seen; });
  const bool done = WaitFor([&] { return seen >= ticks; }, timeoutMs);
  QObject::disconnect(counting);
  return done;
}

// Runs the events for a while, to show that something does NOT happen.
inline void PumpFor(int ms) {
  WaitFor([] { return false; }, ms);
}

}  // namespace zefo::test
