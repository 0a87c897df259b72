#pragma once
// Helpers of the push tests: waiting on the main thread with a deadline and
// capturing log lines.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <functional>
#include <mutex>

#include "CommonLog.h"

namespace zefo::test {

inline bool PushWaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs the main thread's events for a while (to show that something does
// NOT happen within a scaled delay).
inline void PushPumpFor(int ms) {
  PushWaitFor([] { return false; }, ms);
}

class PushLogCapture {
 public:
  PushLogCapture() {
    std::lock_guard<std::mutex> guard(Lock());
    Lines().clear();
    static bool installed = false;
    if (!installed) AddLogSink(&Sink);
    installed = true;
    SetLogLevel(llLow);
  }
  bool Contains(const QString& part) const { return Count(part) > 0; }
  int Count(const QString& part) const {
    std::lock_guard<std::mutex> guard(Lock());
    int n = 0;
    for (const QString& line : Lines()) n += line.contains(part) ? 1 : 0;
    return n;
  }

 private:
  static void Sink(const QString& line) {
    std::lock_guard<std::mutex> guard(Lock());
    Lines() << line;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }
};

}  // namespace zefo::test
