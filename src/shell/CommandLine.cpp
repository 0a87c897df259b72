#include "shell/CommandLine.h"

#include <cstdio>

namespace zefo {

namespace {

// Standard error stands in for the debugger's output channel, and a desktop
// program prints nothing there unless asked with "-debug".
bool DebugOutputWanted(const QStringList& args) {
  for (const QString& arg : args)
    if (arg.compare(QLatin1String("-debug"), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

int FindSwitch(const QStringList& args, const QString& sw) {
  const bool echo = DebugOutputWanted(args);
  for (int i = 0; i < args.size(); ++i) {
    if (echo) std::fprintf(stderr, "%s\n", qUtf8Printable(args[i]));
    if (args[i].compare(sw, Qt::CaseInsensitive) == 0) return i + 1;
  }
  return -1;
}

std::optional<int> DelaySeconds(const QStringList& args) {
  const int p = FindSwitch(args, QStringLiteral("-delay"));
  if (p < 0 || p >= args.size()) return std::nullopt;
  bool ok = false;
  const int n = args[p].trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

bool IsFirstSwitch(const QStringList& args, const QString& sw) {
  return !args.isEmpty() && args.first().compare(sw, Qt::CaseInsensitive) == 0;
}

}  // namespace zefo
