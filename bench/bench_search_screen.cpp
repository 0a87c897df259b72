// A keystroke in the search panel over 5,000 followed shows until the X
// server has the frame with the results.
//
// The client runs on Xvfb with 5,000 cached shows (posters on disk). The
// search bar is clicked and keys are typed through XTEST: initials that
// narrow the results, then back-spaces that widen them again. From each key
// the damage reports on the panel are watched; the keystroke counts as
// painted at the last change before the picture stood still. The text
// cursor's blink (a report a few pixels wide) is not counted.
//
//   bench_search_screen [runs]     (5 by default; ZEFO_BENCH_TRACE=1 prints every X event seen)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchProcesses.h"
#include "FollowedClient.h"
#include "ShowNames.h"
#include "XProbe.h"
#include "platform/InstanceChannel.h"

namespace {

using namespace zefo;
using namespace zefo::bench;

constexpr uint32_t kBackSpace = 0xff08;
// Typed in this order: "hlm" (红楼梦's initials), back to empty, "jm", back.
const std::vector<uint32_t> kKeys = {'h',        'l', 'm', kBackSpace, kBackSpace,
                                     kBackSpace, 'j', 'm', kBackSpace, kBackSpace};
// A blinking cursor repaints a strip about ten pixels wide.
constexpr int kCursorWidth = 12;

std::vector<TShow> Shows() {
  const std::vector<QString> names = Names();
  std::vector<TShow> shows;
  for (int i = 0; i < kEntries; ++i)
    shows.push_back({QString::number(100000 + i), names[size_t(i)],
                     QStringLiteral("2026-%1-%2 08:00:00")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                     QStringLiteral("更新至 %1").arg(i % 40)});
  return shows;
}

QString EditText() {
  return TInstanceChannel(kClientChannel)
      .Send(QStringLiteral("test-prop MainForm/edtSearch text"), 2000)
      .value_or(QStringLiteral("?"));
}

bool Run(TProbe& probe, TService& service, const TXServer& x, const QString& root,
         std::vector<double>& narrow, std::vector<double>& widen) {
  TClient client;
  if (!StartClient(client, ClientEnvironment(root, service, x.display), root + "/client.log")) {
    std::fprintf(stderr, "bench_search_screen: the client did not show its list\n");
    return false;
  }
  QThread::msleep(2000);  // settled: the service's list merged, posters shown
  const std::optional<QRect> bar = Where(QStringLiteral("MainForm/LabelInput"), 10000);
  if (!bar) {
    std::fprintf(stderr, "bench_search_screen: no search bar\n");
    return false;
  }
  probe.MovePointer(bar->center());
  QThread::msleep(200);
  probe.Click();
  if (!Where(QStringLiteral("MainForm/edtSearch"), 5000)) {
    std::fprintf(stderr, "bench_search_screen: the search panel did not open\n");
    return false;
  }
  QThread::msleep(700);
  QString typed;
  for (uint32_t key : kKeys) {
    const xcb_keycode_t code = probe.KeyCode(key);
    TWatchOptions how;
    how.quietMs = 300;
    how.ignoreWidth = kCursorWidth;
    probe.Track(probe.Mapped());
    probe.Drain();
    QElapsedTimer clock;
    clock.start();
    probe.Key(code);
    const TSeen seen = probe.Watch(clock, 5000, how);
    probe.Untrack();
    typed = key == kBackSpace ? typed.chopped(1) : typed + QChar(char16_t(key));
    if (seen.completeMs < 0 || EditText() != typed) {
      std::fprintf(stderr,
                   "bench_search_screen: the key did not show (the edit says \"%s\", expected \"%s\")\n",
                   qPrintable(EditText()), qPrintable(typed));
      return false;
    }
    (key == kBackSpace ? widen : narrow).push_back(seen.completeMs);
    std::printf("    \"%s\": %.2f ms, %d damage reports over %dx%d\n", qPrintable(typed), seen.completeMs,
                seen.changes, seen.area.width(), seen.area.height());
    std::fflush(stdout);
  }
  client.Stop();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  QTemporaryDir root;
  QDir(root.path()).mkpath("svc");
  const std::vector<TShow> shows = Shows();
  PrepareFollowedData(root.path(), shows, true);
  TService service;
  if (!service.Start(root.path() + "/svc") || !AnswerFollowList(service, shows)) {
    std::fprintf(stderr, "bench_search_screen: the reference service did not start\n");
    return 1;
  }
  TXServer x;
  TProbe probe;
  if (!x.Start() || !probe.Open(x.display)) {
    std::fprintf(stderr, "bench_search_screen: no X server with the DAMAGE and XTEST extensions (Xvfb)\n");
    return 1;
  }
  std::printf("search keystroke over %d shows -> results painted on the X server (Xvfb), %d runs\n", kEntries,
              runs);
  std::vector<double> narrow, widen;
  for (int i = 0; i < runs; ++i)
    if (!Run(probe, service, x, root.path(), narrow, widen)) {
      std::fprintf(stderr, "bench_search_screen: run %d did not complete\n", i + 1);
      return 1;
    }
  std::vector<double> all = narrow;
  all.insert(all.end(), widen.begin(), widen.end());
  std::printf("medians (min-max), from the key's press through XTEST to the last change on the X server\n");
  PrintFigure("every keystroke", all, "<= 2 ms");
  PrintFigure("a letter (narrows)", narrow);
  PrintFigure("a back-space (widens)", widen);
  return 0;
}
