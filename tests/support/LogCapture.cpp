/*
 * Sends every log line into one process-wide list through a sink added on construction. A mutex
 * guards the list so the sink and the readers can run on different threads. Construction and
 * destruction both reset the log state.
 */
#include "LogCapture.h"

#include <mutex>

#include "shell/CommonLog.h"

namespace zefo::test {
namespace {

std::mutex g_logLock;
QStringList g_lines;
void CaptureSink(const QString& line) {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_lines << line;
}

}  // namespace

LogCapture::LogCapture() {
  ResetLogForTesting();
  {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_lines.clear();
  }
  AddLogSink(&CaptureSink);
  SetLogLevel(llLow);
}

LogCapture::~LogCapture() { ResetLogForTesting(); }

QStringList LogCapture::Lines() const {
  std::lock_guard<std::mutex> guard(g_logLock);
  return g_lines;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_lines.clear();
}

bool LogCapture::Contains(const QString& part) const { return Count(part) > 0; }

int LogCapture::Count(const QString& part) const {
  int n = 0;
  // Count scans a copy taken under the lock, so the sink can keep appending while it runs.
  for (const QString& line : Lines()) n += line.contains(part) ? 1 : 0;
  return n;
}

}  // namespace zefo::test
