// Cold start and idle, side by side in one run: the real client started with
// a cached follow list of 1,000 resources (each with a poster) until that
// list is on screen, against a bare Qt window of the same size until it
// first paints; then the client's resident memory and wake-ups per second
// once it idles.
//
// On the offscreen platform "on screen" is the client's own word (its log
// line, the bare window's first paint). On a private Xvfb it is the X
// server's: from the start of the process until the first complete frame of
// its new windows (the last damage report before the picture stood still),
// the same for both; this program's connection holds the display, so the X
// server never resets between starts.
//
//   bench_coldstart [runs]     (7 by default; medians are printed)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "BenchProcesses.h"
#include "XProbe.h"
#include "data/DBResources.h"
#include "data/store/LocalCache.h"
#include "data/store/PosterStore.h"
#include "shell/Defines.h"

namespace {

using namespace zefo;
using bench::Bin;
using bench::Median;
using bench::TProbe;
using bench::TService;
using bench::TXServer;

constexpr int kResources = 1000;
const QString kUser = QStringLiteral("BENCHUSER0000000000000000000000");

QString UpdateTime(int i) {
  return QStringLiteral("2026-%1-%2 08:00:00")
      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

// A data folder as a user with 1,000 followed shows leaves it.
void PrepareDataFolder(const QString& root) {
  for (const char* sub : {"data", "config", "runtime", "svc"}) QDir(root).mkpath(QLatin1String(sub));
  QFile::setPermissions(root + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
  ResetAppDataDirForTesting();
  QFile ini(GetAppDataDir() + "config.ini");
  if (ini.open(QIODevice::WriteOnly)) ini.write(("[UserInfo]\nUserId=" + kUser + "\n").toUtf8());
  ini.close();
  TDataModule2 db;
  db.init(GetAppDataDir() + "cache.db");
  TDBResources cache(db);
  cache.SetUserName(kUser);
  TCollection list;
  for (int i = 0; i < kResources; ++i) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = QString::number(200000 + i);
    r->FstrResName = QStringLiteral("节目 %1").arg(i);
    r->FstrUpdateTime = UpdateTime(i);
    r->FstrStatus = QStringLiteral("更新至 %1").arg(i % 40);
    r->FPlayStatus = psUpdating;
    QImage poster(300, 400, QImage::Format_RGB32);
    poster.fill(QColor::fromHsv(i % 360, 160, 200));
    r->FstrLocalPic = GetPosterDir() + r->FdwResID + ".jpg";
    poster.save(r->FstrLocalPic, "JPG", 85);
    list.Add(r->FdwResID, r);
  }
  cache.Assign(list);
}

// While the start is timed the service's own list does not arrive: only the
// cached one shows. A held request ends after a few seconds, so the
// service's threads are not used up run after run.
bool HoldFollowList(TService& service) {
  return service.Control("/fail", R"({"path":"/resource","kind":"delay","delayMs":5000,"count":-1})");
}

// For the idle phase the service answers with the same 1,000 shows, so the
// client settles as it does every day: list merged, push connected.
bool AnswerFollowList(TService& service) {
  QJsonArray shows;
  for (int i = 0; i < kResources; ++i) {
    const QString rid = QString::number(200000 + i);
    shows.append(QJsonObject{
        {"rid", rid},
        {"resName", QStringLiteral("节目 %1").arg(i)},
        {"category", 1},
        {"updateTime", UpdateTime(i)},
        {"placard", QStringLiteral("http://127.0.0.1:%1/poster/%2.jpg").arg(service.http).arg(rid)},
        {"status", QStringLiteral("更新至 %1").arg(i % 40)},
        {"updateCount", 0}});
  }
  return service.Control("/reset", "{}") && service.AnswerFollowList(shows);
}

QProcessEnvironment Environment(const QString& root, const TService& service) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.http);
  for (const char* name : {"ZEFO_SERVICE_URL", "ZEFO_ROUTER_URL"}) env.insert(name, base);
  env.insert("ZEFO_PUSH_CA_FILE", service.ca);
  return env;
}

// Milliseconds from the start of the program until it writes `line` to
// standard error; the process is left running in `process`.
double StartUntil(QProcess& process, const QString& program, const QStringList& args,
                  const QProcessEnvironment& env, const QByteArray& line) {
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setReadChannel(QProcess::StandardError);
  QElapsedTimer clock;
  clock.start();
  process.start(program, args);
  QByteArray err;
  while (!err.contains(line)) {
    if (!process.waitForReadyRead(20000)) return -1;
    err += process.readAllStandardError();
  }
  return clock.nsecsElapsed() / 1e6;
}

void Stop(QProcess& process) {
  process.kill();
  process.waitForFinished(5000);
}

// Context switches of each thread of the process so far (each one a
// wake-up), by thread name.
std::map<QString, long long> Switches(qint64 pid) {
  std::map<QString, long long> threads;
  const QString proc = QStringLiteral("/proc/%1/task/").arg(pid);
  for (const QString& task : QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile status(proc + task + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly)) continue;
    QString name;
    long long count = 0;
    for (const QByteArray& l : status.readAll().split('\n')) {
      if (l.startsWith("Name:")) name = QString::fromUtf8(l.mid(5).trimmed()) + QLatin1Char('/') + task;
      if (l.startsWith("voluntary_ctxt_switches:") || l.startsWith("nonvoluntary_ctxt_switches:"))
        count += l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
    }
    threads[name] = count;
  }
  return threads;
}

long long Total(const std::map<QString, long long>& threads) {
  long long total = 0;
  for (const auto& [name, count] : threads) total += count;
  return total;
}

long long ResidentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : status.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

// Starts the bare window and the client one after the other, `runs` times,
// and prints the medians and their ratio.
void Measure(const char* platform, const QProcessEnvironment& env, int runs) {
  std::vector<double> bare, zefo;
  for (int i = 0; i < runs; ++i) {
    QProcess b, z;
    bare.push_back(StartUntil(b, Bin("bare_window"), {}, env, "painted"));
    Stop(b);
    zefo.push_back(StartUntil(z, Bin("zefo"), {"-debug"}, env, "the follow list is on screen"));
    Stop(z);
  }
  const double bareMs = Median(bare), zefoMs = Median(zefo);
  std::printf(
      "  %s\n    bare Qt window  %8.1f ms\n    zefo            %8.1f ms\n    ratio           %8.2f x (goal "
      "<= 2)\n",
      platform, bareMs, zefoMs, bareMs > 0 ? zefoMs / bareMs : 0.0);
  std::fflush(stdout);
}

// Milliseconds from the start of the program until the X server has its
// first complete frame; the process is left running in `process`.
double StartUntilFrame(TProbe& probe, QProcess& process, const QString& program, const QStringList& args,
                       const QProcessEnvironment& env) {
  process.setProcessEnvironment(env);
  // The log goes nowhere: a full pipe would hold the client up.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  probe.Drain();
  QElapsedTimer clock;
  clock.start();
  process.start(program, args);
  return probe.Watch(clock, 20000).completeMs;
}

// The same on the X server, timed by its damage reports; the ratio is taken
// within each run (the bare window started just before the client).
void MeasureFrames(TProbe& probe, const QProcessEnvironment& env, int runs) {
  std::vector<double> bare, zefo, ratio;
  for (int i = 0; i < runs; ++i) {
    QProcess b, z;
    const double bareMs = StartUntilFrame(probe, b, Bin("bare_window"), {}, env);
    Stop(b);
    const double zefoMs = StartUntilFrame(probe, z, Bin("zefo"), {"-debug"}, env);
    Stop(z);
    if (bareMs <= 0 || zefoMs <= 0) {
      std::fprintf(stderr, "bench_coldstart: run %d showed no complete frame\n", i + 1);
      continue;
    }
    bare.push_back(bareMs);
    zefo.push_back(zefoMs);
    ratio.push_back(zefoMs / bareMs);
    std::printf("    run %d: bare %.1f ms, zefo %.1f ms, %.2f x\n", i + 1, bareMs, zefoMs, zefoMs / bareMs);
    std::fflush(stdout);
  }
  if (ratio.empty()) return;
  const auto range = [](const std::vector<double>& v) {
    return QStringLiteral("(%1-%2)")
        .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2);
  };
  std::printf(
      "  X11 (Xvfb), first complete frame on the X server\n    bare Qt window  %8.1f ms %s\n    zefo         "
      "   "
      "%8.1f ms %s\n    ratio           %8.2f x %s (goal <= 1.5)\n",
      Median(bare), qPrintable(range(bare)), Median(zefo), qPrintable(range(zefo)), Median(ratio),
      qPrintable(range(ratio)));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // "prepare DIR": only make the data folders there (to profile by hand).
  if (argc > 2 && QByteArray(argv[1]) == "prepare") {
    PrepareDataFolder(QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  QTemporaryDir root;
  PrepareDataFolder(root.path());
  TService service;
  if (!service.Start(root.path() + "/svc") || !HoldFollowList(service)) {
    std::fprintf(stderr, "bench_coldstart: the reference service did not start\n");
    return 1;
  }
  const QProcessEnvironment env = Environment(root.path(), service);
  std::printf("cold start to the painted list of %d cached shows (median of %d)\n", kResources, runs);
  Measure("offscreen", env, runs);
  // And on a real X server when Xvfb is at hand: the platform the client runs on.
  TXServer x;
  TProbe probe;
  if (x.Start() && probe.Open(x.display)) {
    QProcessEnvironment xenv = env;
    xenv.insert("QT_QPA_PLATFORM", "xcb");
    xenv.insert("DISPLAY", x.display);
    MeasureFrames(probe, xenv, runs);
  }

  QProcess idle;
  if (!AnswerFollowList(service)) return 1;
  if (StartUntil(idle, Bin("zefo"), {"-debug"}, env, "the follow list is on screen") < 0) return 1;
  QThread::sleep(4);  // settled: list shown, requests made
  const auto before = Switches(idle.processId());
  const int window = 10;
  QThread::sleep(window);
  const auto after = Switches(idle.processId());
  const double wakeups = double(Total(after) - Total(before)) / window;
  // ZEFO_BENCH_THREADS=1 names the threads that woke.
  if (qEnvironmentVariableIsSet("ZEFO_BENCH_THREADS"))
    for (const auto& [name, count] : after)
      if (const auto was = before.find(name); count > (was == before.end() ? 0 : was->second))
        std::printf("  %-24s %lld wake-ups\n", qPrintable(name),
                    count - (was == before.end() ? 0 : was->second));
  const long long rss = ResidentKb(idle.processId());
  Stop(idle);
  std::printf(
      "idle with %d cached shows\n  resident memory %8.1f MB (goal <= 60)\n  wake-ups        %8.1f /s (goal "
      "<= 1)\n",
      kResources, rss / 1024.0, wakeups);
  return 0;
}
