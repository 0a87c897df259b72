// A click on a show in the panel until its detail window is complete on the
// X server, beside a bare Qt window started and painted on the same display
// in the same run.
//
// The client runs on Xvfb with a cached follow list. The pointer is moved
// over a show's name, and the click goes to the X server through the XTEST
// extension; from then the X server's damage reports on every window made
// after the click are watched, and the window counts as complete at its last
// change before the picture has stayed still for a while. The bare window is
// timed the same way from the start of its process. This program keeps its
// own connection to the display for the whole run, so the X server never
// resets between runs.
//
// Each run starts the client once: its first opening of a detail window,
// then later openings (each window closed as a user does before the next). Medians, ranges and ratios to the
// bare window are printed, with how many windows each opening mapped and destroyed.
//
//   bench_detail [runs]     (5 by default; ZEFO_BENCH_TRACE=1 prints every X event seen)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "BenchProcesses.h"
#include "XProbe.h"
#include "data/DBResources.h"
#include "data/store/LocalCache.h"
#include "platform/InstanceChannel.h"
#include "shell/Defines.h"

namespace {

using namespace zefo;
using bench::Bin;
using bench::Median;
using bench::TProbe;
using bench::TSeen;
using bench::TService;
using bench::TXServer;
using bench::Where;

constexpr int kShows = 12;
constexpr int kLaterOpenings = 3;
const QString kUser = QStringLiteral("BENCHUSER0000000000000000000000");

// Shows of the reference service's catalogue (10001...), so their episodes
// arrive as on any day.
QString ShowId(int i) { return QString::number(10001 + i); }
QString ShowName(int i) { return QStringLiteral("节目%1号").arg(i); }

QString UpdateTime(int i) {
  return QStringLiteral("2026-12-%1 08:00:00").arg(28 - i, 2, 10, QLatin1Char('0'));
}

void PrepareDataFolder(const QString& root) {
  for (const char* sub : {"data", "config", "runtime", "svc"}) QDir(root).mkpath(QLatin1String(sub));
  QFile::setPermissions(root + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
  ResetAppDataDirForTesting();
  QFile ini(GetAppDataDir() + "config.ini");
  if (ini.open(QIODevice::WriteOnly)) ini.write(("[UserInfo]\nUserId=" + kUser + "\n").toUtf8());
  ini.close();
  TDataModule2 db;
  db.init(GetAppDataDir() + "cache.db");
  TDBResources cache(db);
  cache.SetUserName(kUser);
  TCollection list;
  for (int i = 0; i < kShows; ++i) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = ShowId(i);
    r->FstrResName = ShowName(i);
    r->FstrUpdateTime = UpdateTime(i);
    r->FstrStatus = QStringLiteral("更新至 %1").arg(i + 1);
    r->FPlayStatus = psUpdating;
    list.Add(r->FdwResID, r);
  }
  cache.Assign(list);
}

// The service answers with the cached shows themselves: the list in the
// panel stays as it is however long a run takes.
bool AnswerFollowList(TService& service) {
  QJsonArray shows;
  for (int i = 0; i < kShows; ++i)
    shows.append(QJsonObject{{"rid", ShowId(i)},
                             {"resName", ShowName(i)},
                             {"category", 1},
                             {"updateTime", UpdateTime(i)},
                             {"status", QStringLiteral("更新至 %1").arg(i + 1)},
                             {"updateCount", 0}});
  return service.AnswerFollowList(shows);
}

struct TFigures {
  std::vector<double> bare, first, later, firstRatio, laterRatio;
  int mappedMax = 0, destroyedMax = 0;
  void Saw(const TSeen& seen) {
    mappedMax = std::max(mappedMax, seen.mapped);
    destroyedMax = std::max(destroyedMax, seen.destroyed);
  }
};

void Print(const char* what, const std::vector<double>& ms, const std::vector<double>& ratio,
           const char* goal) {
  if (ms.empty()) return;
  std::printf("  %-22s %7.1f ms (%.1f-%.1f)   %5.2f x the bare window (%.2f-%.2f, goal %s)\n", what,
              Median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
              Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()), goal);
}

// One run: the bare window, then the client's first and later openings.
bool Run(TProbe& probe, const QProcessEnvironment& env, const QString& logFile, TFigures& figures) {
  QElapsedTimer clock;
  probe.Drain();
  QProcess bare;
  bare.setProcessEnvironment(env);
  clock.start();
  bare.start(Bin("bare_window"));
  const TSeen bareSeen = probe.Watch(clock, 10000);
  bare.kill();
  bare.waitForFinished(5000);
  if (bareSeen.completeMs < 0) return false;

  // The log goes to a file: a full pipe would hold the client up.
  QProcess client;
  client.setProcessEnvironment(env);
  client.setStandardOutputFile(QProcess::nullDevice());
  client.setStandardErrorFile(logFile);
  client.start(Bin("zefo-test-client"), {"-debug"});
  QFile log(logFile);
  for (QElapsedTimer wait;
       !log.open(QIODevice::ReadOnly) || !log.readAll().contains("the follow list is on screen");) {
    log.close();
    if (!wait.isValid()) wait.start();
    if (wait.elapsed() > 20000 || client.state() == QProcess::NotRunning) {
      std::fprintf(stderr, "bench_detail: the client did not show its list\n");
      return false;
    }
    QThread::msleep(20);
  }
  std::vector<double> later;
  for (int opening = 0; opening <= kLaterOpenings; ++opening) {
    const std::optional<QRect> name = Where("MainForm/LabelName~" + ShowName(0), 10000);
    if (!name) {
      std::fprintf(stderr, "bench_detail: %s is not in the panel\n", qPrintable(ShowName(0)));
      return false;
    }
    probe.MovePointer(name->center());
    QThread::msleep(300);  // the entry's hover look is drawn before the click
    probe.Drain();
    clock.start();
    probe.Click();
    const TSeen seen = probe.Watch(clock, 15000);
    if (seen.completeMs < 0) {
      std::fprintf(stderr, "bench_detail: no window came\n");
      return false;
    }
    figures.Saw(seen);
    if (opening == 0) {
      figures.first.push_back(seen.completeMs);
      figures.firstRatio.push_back(seen.completeMs / bareSeen.completeMs);
    } else {
      figures.later.push_back(seen.completeMs);
      figures.laterRatio.push_back(seen.completeMs / bareSeen.completeMs);
    }
    std::printf("    %s opening: %.1f ms, %d window(s) mapped, %d destroyed\n", opening ? "later" : "first",
                seen.completeMs, seen.mapped, seen.destroyed);
    probe.Close(seen.window);
    if (!probe.WaitDestroyed(seen.window, 5000)) {
      std::fprintf(stderr, "bench_detail: the window did not close\n");
      return false;
    }
  }
  figures.bare.push_back(bareSeen.completeMs);
  std::printf("    bare window: %.1f ms\n", bareSeen.completeMs);
  std::fflush(stdout);
  client.kill();
  client.waitForFinished(5000);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  QTemporaryDir root;
  PrepareDataFolder(root.path());
  TService service;
  if (!service.Start(root.path() + "/svc") || !AnswerFollowList(service)) {
    std::fprintf(stderr, "bench_detail: the reference service did not start\n");
    return 1;
  }
  TXServer x;
  TProbe probe;
  if (!x.Start() || !probe.Open(x.display)) {
    std::fprintf(stderr, "bench_detail: no X server with the DAMAGE and XTEST extensions (Xvfb)\n");
    return 1;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root.path() + "/data");
  env.insert("XDG_CONFIG_HOME", root.path() + "/config");
  env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", x.display);
  if (!env.contains("QTWEBENGINE_CHROMIUM_FLAGS"))
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.http);
  for (const char* name : {"ZEFO_SERVICE_URL", "ZEFO_ROUTER_URL"}) env.insert(name, base);
  env.insert("ZEFO_PUSH_CA_FILE", service.ca);

  std::printf("click on a show -> detail window complete on the X server (Xvfb), %d runs\n", runs);
  TFigures figures;
  for (int i = 0; i < runs; ++i)
    if (!Run(probe, env, root.path() + "/client.log", figures)) {
      std::fprintf(stderr, "bench_detail: run %d did not complete\n", i + 1);
      return 1;
    }
  std::printf("medians (min-max); ratios to the bare window of the same run\n");
  std::printf("  %-22s %7.1f ms (%.1f-%.1f)\n", "bare Qt window", Median(figures.bare),
              *std::min_element(figures.bare.begin(), figures.bare.end()),
              *std::max_element(figures.bare.begin(), figures.bare.end()));
  Print("first opening", figures.first, figures.firstRatio, "<= 1.5");
  Print("later openings", figures.later, figures.laterRatio, "<= 1");
  std::printf("  windows per opening: at most %d mapped, %d destroyed\n", figures.mappedMax,
              figures.destroyedMax);
  return 0;
}
