// zefo-uninstall-probe [--count N] [--interval-ms M]
//
// Polls a running uninstall survey the way an uninstaller does: sends
// "uninstall-query" every interval and prints each answer on a line of its
// own ("-1", "0", "1", or "none" when no survey answers). Stops at the first
// decision or after N polls. Exit code: 0 accepted, 2 cancelled, 1 otherwise.

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <optional>

#include "platform/InstanceChannel.h"

namespace {

constexpr int kAnswerWaitMs = 1000;

void Usage() { std::fputs("usage: zefo-uninstall-probe [--count N] [--interval-ms M]\n", stderr); }

// A whole number of at least `least` following the switch at index i.
std::optional<int> NumberAfter(const QStringList& args, qsizetype i, int least) {
  if (i + 1 >= args.size()) return std::nullopt;
  bool ok = false;
  const int value = args[i + 1].toInt(&ok);
  if (!ok || value < least) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  int count = 0;  // no limit
  int intervalMs = 1000;
  for (qsizetype i = 0; i < args.size(); i += 2) {
    std::optional<int> value;
    if (args[i] == QLatin1String("--count"))
      value = NumberAfter(args, i, 1);
    else if (args[i] == QLatin1String("--interval-ms"))
      value = NumberAfter(args, i, 0);
    if (!value) {
      Usage();
      return 1;
    }
    (args[i] == QLatin1String("--count") ? count : intervalMs) = *value;
  }

  const zefo::TInstanceChannel survey(zefo::kUninstallChannel);
  for (int poll = 1; count == 0 || poll <= count; ++poll) {
    if (poll > 1) QThread::msleep(static_cast<unsigned long>(intervalMs));
    const std::optional<QString> answer = survey.Send(zefo::kMsgUninstallQuery, kAnswerWaitMs);
    const QString line = answer ? *answer : QStringLiteral("none");
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (line == QLatin1String("1")) return 0;
    if (line == QLatin1String("0")) return 2;
  }
  return 1;
}
