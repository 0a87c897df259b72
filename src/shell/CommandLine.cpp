#include "shell/CommandLine.h"

#include <cstdio>

namespace zefo {

int FindSwitch(const QStringList& args, const QString& sw) {
  for (int i = 0; i < args.size(); ++i) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(args[i]));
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
