#pragma once
// Process-wide diagnostic log: four entry points, a sink list filled during
// start-up, and a level chosen on the command line.

#include <QString>
#include <QStringList>

namespace zefo {

using TLogSink = void (*)(const QString& line);

enum TLogLevel : unsigned char { llHigh = 0, llMedium = 1, llLow = 2 };

// Start-up (and tests): up to four sinks; further ones are ignored.
void AddLogSink(TLogSink sink);
void SetLogLevel(unsigned char level);
unsigned char LogLevel();

// Reads "-log", "-H", "-M", "-L" and "-debug" from the arguments (without
// the program name) in that order.
void ConfigureLog(const QStringList& args);
// The switches among args that ConfigureLog reads, for a child process
// that logs as this one does.
QStringList LogSwitches(const QStringList& args);

void LogError(const QString& text);
void LogHigh(const QString& text);
void LogMedium(const QString& text);
void LogLow(const QString& text);

// Formats the line (timestamp, thread id, arrow) and hands it to every sink.
void WriteLogLine(const QString& text);
QString FormatLogLine(const QString& text);

void FileLogSink(const QString& line);
void DebugLogSink(const QString& line);

// The file sink's target: "ZefoLog.log" in the executable's folder.
QString LogFilePath();

// Tests only: forget the sinks and reset the level.
void ResetLogForTesting();
// Tests only: write the file sink somewhere else.
void SetLogFilePathForTesting(const QString& path);

}  // namespace zefo
