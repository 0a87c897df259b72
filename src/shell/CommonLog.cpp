#include "shell/CommonLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "shell/CommandLine.h"
#include "shell/Defines.h"

namespace zefo {
namespace {

// Workers log while the main thread may change the sinks (tests) and after
// the statics of the process have begun to go: the sinks and the level are
// atomics, which need no destruction; what has a destructor is never
// destroyed.
constexpr size_t kMaxSinks = 4;
std::array<std::atomic<TLogSink>, kMaxSinks> g_sinks{};
std::atomic<unsigned char> g_level{llHigh};

// Guards the creation of the log file and each append, so lines from
// different threads never interleave within the file.
std::mutex& FileLock() {
  static std::mutex& lock = *new std::mutex;
  return lock;
}

QString& LogFileOverride() {
  static QString& path = *new QString;
  return path;
}

bool HasSinks() {
  for (const auto& sink : g_sinks)
    if (sink.load()) return true;
  return false;
}

}  // namespace

void AddLogSink(TLogSink sink) {
  for (auto& slot : g_sinks) {
    TLogSink empty = nullptr;
    if (slot.compare_exchange_strong(empty, sink)) return;
  }
}
void SetLogLevel(unsigned char level) { g_level = level; }
unsigned char LogLevel() { return g_level; }

void ConfigureLog(const QStringList& args) {
  const QStringList given = LogSwitches(args);
  if (given.contains(QStringLiteral("-log"))) AddLogSink(&FileLogSink);
  if (given.contains(QStringLiteral("-H"))) SetLogLevel(llHigh);
  if (given.contains(QStringLiteral("-M"))) SetLogLevel(llMedium);
  if (given.contains(QStringLiteral("-L"))) SetLogLevel(llLow);
  if (given.contains(QStringLiteral("-debug"))) AddLogSink(&DebugLogSink);
}

QStringList LogSwitches(const QStringList& args) {
  QStringList given;
  for (const QString& s : {QStringLiteral("-log"), QStringLiteral("-H"), QStringLiteral("-M"),
                           QStringLiteral("-L"), QStringLiteral("-debug")})
    if (FindSwitch(args, s) > 0) given << s;
  return given;
}

QString FormatLogLine(const QString& text) {
  const QLocale locale = QLocale::system();
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                        locale.toString(now.time(), QLocale::LongFormat);
  const long tid = static_cast<long>(::syscall(SYS_gettid));
  return QString::asprintf("%s [%d] => %s", qUtf8Printable(stamp), static_cast<int>(tid),
                           qUtf8Printable(text));
}

void WriteLogLine(const QString& text) {
  if (!HasSinks()) return;  // no log asked for: skip the costly time stamp
  const QString line = FormatLogLine(text);
  for (const auto& slot : g_sinks)
    if (const TLogSink sink = slot.load()) sink(line);
}

void LogError(const QString& text) { WriteLogLine(QStringLiteral("ERROR: ") + text); }
void LogHigh(const QString& text) { WriteLogLine(text); }
void LogMedium(const QString& text) {
  if (g_level >= llMedium) WriteLogLine(text);
}
void LogLow(const QString& text) {
  if (g_level >= llLow) WriteLogLine(text);
}

QString LogFilePath() {
  if (!LogFileOverride().isEmpty()) return LogFileOverride();
  return ExecutableDir() + QStringLiteral("ZefoLog.log");
}

void FileLogSink(const QString& line) {
  const QByteArray path = QFile::encodeName(LogFilePath());
  const QByteArray bytes = line.toUtf8() + "\r\n";
  // A file that cannot be opened loses the line; the lock is scoped, so it
  // never stays held and the caller is not disturbed.
  std::lock_guard<std::mutex> guard(FileLock());
  if (FILE* f = std::fopen(path.constData(), "ab")) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fclose(f);
  }
}

void DebugLogSink(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void ResetLogForTesting() {
  for (auto& slot : g_sinks) slot = nullptr;
  g_level = llHigh;
}

void SetLogFilePathForTesting(const QString& path) { LogFileOverride() = path; }

}  // namespace zefo
