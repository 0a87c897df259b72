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
// Then the memory of the client and every process under it (see
// TreeMemoryMb): with the list shown,
// with a detail window open playing an episode, and after the window
// closed and the web host's quiet while passed (delays scaled by 0.1 in
// these runs: 6 s instead of a minute). Once more with the web views in
// the client's own process, as they were before the web host.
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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "BenchProcesses.h"
#include "FollowedClient.h"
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

// Shows of the reference service's catalogue (10001...), so their episodes
// arrive as on any day.
QString ShowId(int i) { return QString::number(10001 + i); }
QString ShowName(int i) { return QStringLiteral("节目%1号").arg(i); }

QString UpdateTime(int i) {
  return QStringLiteral("2026-12-%1 08:00:00").arg(28 - i, 2, 10, QLatin1Char('0'));
}

void PrepareDataFolder(const QString& root) {
  QDir(root).mkpath(QStringLiteral("svc"));
  std::vector<bench::TShow> shows;
  for (int i = 0; i < kShows; ++i)
    shows.push_back({ShowId(i), ShowName(i), UpdateTime(i), QStringLiteral("更新至 %1").arg(i + 1)});
  bench::PrepareFollowedData(root, shows, false);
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
  std::vector<double> libraryFirstFrame, libraryFirstFrameRatio, libraryFirstPage;
  std::vector<double> libraryLaterFrame, libraryLaterFrameRatio, libraryLaterPage;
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
  // The library window from the panel's tab: its frame, then the service's
  // page in it (the web host started for it the first time). Closing only
  // hides it; its view is made again with each opening.
  xcb_window_t library = XCB_WINDOW_NONE;
  for (int opening = 0; opening < 2; ++opening) {
    const std::optional<QRect> tab = Where("MainForm/TabContainer>*=资源库", 10000);
    if (!tab) {
      std::fprintf(stderr, "bench_detail: no library tab\n");
      return false;
    }
    probe.MovePointer(tab->center());
    QThread::msleep(300);
    probe.Drain();
    clock.start();
    probe.Click();
    // A page comes a second or more after its frame: a longer quiet.
    const TSeen seen = probe.Watch(clock, 20000, 2500, library);
    if (seen.completeMs < 0) {
      std::fprintf(stderr, "bench_detail: no library window came\n");
      return false;
    }
    if (library == XCB_WINDOW_NONE) library = seen.window;
    (opening ? figures.libraryLaterFrame : figures.libraryFirstFrame).push_back(seen.firstPaintMs);
    (opening ? figures.libraryLaterFrameRatio : figures.libraryFirstFrameRatio)
        .push_back(seen.firstPaintMs / bareSeen.completeMs);
    (opening ? figures.libraryLaterPage : figures.libraryFirstPage).push_back(seen.completeMs);
    std::printf("    library, %s opening: frame %.1f ms, page %.1f ms\n", opening ? "later" : "first",
                seen.firstPaintMs, seen.completeMs);
    probe.Close(library);
    QThread::msleep(500);
  }
  figures.bare.push_back(bareSeen.completeMs);
  std::printf("    bare window: %.1f ms\n", bareSeen.completeMs);
  std::fflush(stdout);
  client.kill();
  client.waitForFinished(5000);
  return true;
}

// The processes under `root`, itself included.
std::vector<qint64> ProcessTree(qint64 root) {
  std::multimap<qint64, qint64> children;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!number || !stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).trimmed().split(' ');
    if (fields.size() > 1) children.emplace(fields[1].toLongLong(), pid);
  }
  std::vector<qint64> tree{root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (auto [it, end] = children.equal_range(tree[i]); it != end; ++it) tree.push_back(it->second);
  return tree;
}

// The memory of a process tree, MB: its footprint (each process's private
// pages, and the pages of a file shared between its processes counted once,
// whatever other programs share them too) and the resident set sizes summed
// (shared pages counted in each process, as a task manager adds them up).
struct TTreeMemory {
  double footprint = 0, rss = 0;
};

TTreeMemory TreeMemoryMb(qint64 root) {
  double privateKb = 0, rssKb = 0;
  std::map<QByteArray, double> sharedFileKb;  // by file and offset: the most any process has
  for (const qint64 pid : ProcessTree(root)) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) continue;
    double processPrivate = 0, processRss = 0;
    QByteArray mapping;  // "file offset", empty for anonymous memory
    double rss = 0, own = 0;
    const auto endMapping = [&] {
      processRss += rss;
      processPrivate += own;
      if (mapping.isEmpty())
        processPrivate += rss - own;  // shared anonymous pages: counted in each process
      else
        sharedFileKb[mapping] = std::max(sharedFileKb[mapping], rss - own);
      rss = own = 0;
    };
    for (const QByteArray& line : smaps.readAll().split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() >= 5 && f[0].contains('-') && !f[0].endsWith(':')) {
        endMapping();
        mapping = f.size() >= 6 && f[5].startsWith('/') ? f[5] + ' ' + f[2] : QByteArray();
      } else if (f.size() >= 2 && f[0] == "Rss:") {
        rss = f[1].toDouble();
      } else if (f.size() >= 2 && (f[0] == "Private_Clean:" || f[0] == "Private_Dirty:")) {
        own += f[1].toDouble();
      }
    }
    endMapping();
    privateKb += processPrivate;
    rssKb += processRss;
    if (qEnvironmentVariableIsSet("ZEFO_BENCH_TRACE")) {
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
      const QByteArray command =
          cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().replace('\0', ' ') : "";
      std::printf("      %lld private %.1f RSS %.1f MB: %s\n", pid, processPrivate / 1024, processRss / 1024,
                  command.left(160).constData());
    }
  }
  double sharedKb = 0;
  for (const auto& [file, kb] : sharedFileKb) sharedKb += kb;
  return {(privateKb + sharedKb) / 1024, rssKb / 1024};
}

std::optional<QString> Prop(const QString& selector, const char* name) {
  return TInstanceChannel(kClientChannel)
      .Send(QStringLiteral("test-prop %1 %2").arg(selector, QLatin1String(name)), 2000);
}

bool ClickOn(TProbe& probe, const QString& selector) {
  const std::optional<QRect> at = Where(selector, 10000);
  if (!at) return false;
  probe.MovePointer(at->center());
  QThread::msleep(100);
  probe.Click();
  return true;
}

struct TMemory {
  TTreeMemory before, open, after;
};

// The memory before, with and after a detail window playing an episode.
std::optional<TMemory> MeasureMemory(TProbe& probe, QProcessEnvironment env, const QString& logFile,
                                     bool inProcess) {
  env.insert("ZEFO_DELAY_SCALE", "0.1");
  if (inProcess) env.insert("ZEFO_WEB_VIEWS", "client");
  QProcess client;
  client.setProcessEnvironment(env);
  client.setStandardOutputFile(QProcess::nullDevice());
  client.setStandardErrorFile(logFile);
  client.start(Bin("zefo-test-client"), {"-debug"});
  const auto fail = [&](const char* why) -> std::optional<TMemory> {
    std::fprintf(stderr, "bench_detail: %s\n", why);
    client.kill();
    client.waitForFinished(5000);
    return std::nullopt;
  };
  if (!Where("MainForm/LabelName~" + ShowName(0), 20000)) return fail("the client did not show its list");
  QThread::sleep(3);
  TMemory memory;
  memory.before = TreeMemoryMb(client.processId());
  if (!ClickOn(probe, "MainForm/LabelName~" + ShowName(0)) || !ClickOn(probe, "DetailForm2/EpLabel=1"))
    return fail("no episode to play");
  QElapsedTimer wait;
  wait.start();
  while (!Prop("DetailForm2/LabelURL", "text").value_or(QString()).contains("/video/")) {
    if (wait.elapsed() > 30000) return fail("the episode did not play");
    QThread::msleep(100);
  }
  QThread::sleep(5);  // the page and its player loaded
  memory.open = TreeMemoryMb(client.processId());
  if (!ClickOn(probe, "DetailForm2/ButtonClose")) return fail("the detail window did not close");
  QThread::sleep(10);  // the quiet while (6 s here) and the host's end
  memory.after = TreeMemoryMb(client.processId());
  client.kill();
  client.waitForFinished(5000);
  return memory;
}

void PrintMemory(const char* what, const std::vector<TMemory>& runs) {
  if (runs.empty()) return;
  const auto line = [&](const char* when, TTreeMemory TMemory::*at, const char* goal) {
    std::vector<double> footprint, rss, ratio;
    for (const TMemory& m : runs) {
      footprint.push_back((m.*at).footprint);
      rss.push_back((m.*at).rss);
      ratio.push_back((m.*at).footprint / m.before.footprint);
    }
    std::printf(
        "    %-24s footprint %6.1f (%5.1f-%5.1f), RSS summed %6.1f; %.2f x the list shown (%.2f-%.2f)%s\n",
        when, Median(footprint), *std::min_element(footprint.begin(), footprint.end()),
        *std::max_element(footprint.begin(), footprint.end()), Median(rss), Median(ratio),
        *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()), goal);
  };
  std::printf("  memory, %s: the client and the processes under it, MB\n", what);
  line("list shown", &TMemory::before, "");
  line("a detail window playing", &TMemory::open, "; goal <= 300 MB");
  line("after it closed", &TMemory::after, "; goal <= 2.2 x");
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
  Print("library frame, first", figures.libraryFirstFrame, figures.libraryFirstFrameRatio, "<= 1.5");
  Print("library frame, later", figures.libraryLaterFrame, figures.libraryLaterFrameRatio, "<= 1.5");
  const auto page = [](const char* what, const std::vector<double>& ms) {
    std::printf("  %-22s %7.1f ms (%.1f-%.1f)\n", what, Median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
  };
  page("library page, first", figures.libraryFirstPage);
  page("library page, later", figures.libraryLaterPage);
  std::fflush(stdout);

  std::vector<TMemory> hosted, inProcess;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    const std::optional<TMemory> m = MeasureMemory(probe, env, root.path() + "/client.log", false);
    if (!m) return 1;
    hosted.push_back(*m);
  }
  const std::optional<TMemory> m = MeasureMemory(probe, env, root.path() + "/client.log", true);
  if (!m) return 1;
  inProcess.push_back(*m);
  PrintMemory("web views in the web host", hosted);
  PrintMemory("web views in the client (before)", inProcess);
  return 0;
}
