// A pushed update until the X server has the frame that shows it: the show's
// entry on top of the panel's list and its pop-up placed and painted.
//
// The client runs on Xvfb with a cached follow list (posters on disk) and
// its push connection to the reference service up. Each push is one
// follow-list update for a show lower down, sent over the real TLS push
// connection through the service's control interface; the clock starts when
// the control request is written (the service sends at once; the client's
// arrival cannot be seen from outside). From then the damage reports on the
// panel and on every window made since (the pop-up, which bypasses the
// window manager) are watched; the update counts as on screen at the last
// change before the picture stood still.
//
// Each run starts the client once: its first push, then later ones (the
// pop-up already up, growing by an entry each time).
//
//   bench_push_screen [runs]     (5 by default; ZEFO_BENCH_TRACE=1 prints every X event seen)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchProcesses.h"
#include "FollowedClient.h"
#include "XProbe.h"

namespace {

using namespace zefo;
using namespace zefo::bench;

constexpr int kShows = 12;
constexpr int kLaterPushes = 5;

std::vector<TShow> Shows() {
  std::vector<TShow> shows;
  for (int i = 0; i < kShows; ++i)
    shows.push_back({QString::number(10001 + i), QStringLiteral("节目%1号").arg(i),
                     QStringLiteral("2026-12-%1 08:00:00").arg(28 - i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("更新至 %1").arg(i + 1)});
  return shows;
}

// The user the service sees on the push connection, once it is up.
QString WaitForPushUser(TService& service, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    const QJsonObject users = service.Get("/push/status").value("users").toObject();
    if (!users.isEmpty()) return users.keys().first();
    QThread::msleep(50);
  }
  return QString();
}

struct TFigures {
  std::vector<double> first, later;
  int changesMax = 0;
};

// One push of an update to `show` until its frame; false when nothing came.
bool Push(TProbe& probe, TService& service, const QString& user, TShow show, int n, std::vector<double>& out,
          TFigures& figures) {
  show.updateTime = QStringLiteral("2026-12-29 %1:00:00").arg(10 + n);
  show.status = QStringLiteral("更新至 %1").arg(40 + n);
  const QJsonObject message{
      {"code", 1}, {"message", "ResourceUpdate"}, {"result", QJsonArray{ShowJson(service, show, 1)}}};
  const QByteArray body = QJsonDocument(QJsonObject{{"user", user}, {"message", message}, {"queue", false}})
                              .toJson(QJsonDocument::Compact);
  TWatchOptions how;
  how.overrideRedirect = true;
  how.quietMs = 500;
  QTcpSocket socket;
  if (!service.Connect(socket)) return false;
  probe.Track(probe.Mapped());
  probe.Drain();
  QElapsedTimer clock;
  clock.start();
  TService::Send(socket, "POST", "/push", body);
  const TSeen seen = probe.Watch(clock, 10000, how);
  probe.Untrack();
  const QByteArray reply = TService::Reply(socket);
  if (QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object().value("delivered").toInt() <
      1) {
    std::fprintf(stderr, "bench_push_screen: the service did not deliver the push: %s\n", reply.constData());
    return false;
  }
  if (seen.completeMs < 0) {
    std::fprintf(stderr, "bench_push_screen: nothing changed on screen\n");
    return false;
  }
  out.push_back(seen.completeMs);
  figures.changesMax = std::max(figures.changesMax, seen.changes);
  std::printf("    %s push: %.2f ms, %d damage reports over %dx%d at %d,%d, %d window(s) mapped\n",
              n ? "later" : "first", seen.completeMs, seen.changes, seen.area.width(), seen.area.height(),
              seen.area.x(), seen.area.y(), seen.mapped);
  std::fflush(stdout);
  return true;
}

bool Run(TProbe& probe, TService& service, const TXServer& x, const QString& root, TFigures& figures) {
  const std::vector<TShow> shows = Shows();
  PrepareFollowedData(root, shows, true);
  TClient client;
  if (!StartClient(client, ClientEnvironment(root, service, x.display), root + "/client.log")) {
    std::fprintf(stderr, "bench_push_screen: the client did not show its list (log: %s/client.log)\n",
                 qPrintable(root));
    return false;
  }
  const QString user = WaitForPushUser(service, 20000);
  if (user.isEmpty()) {
    std::fprintf(stderr, "bench_push_screen: the client did not connect for pushes\n");
    return false;
  }
  QThread::msleep(1500);  // settled: posters shown, first requests answered
  for (int n = 0; n <= kLaterPushes; ++n) {
    // The shows from the bottom of the list up, each to the top.
    if (!Push(probe, service, user, shows[size_t(kShows - 1 - n)], n, n ? figures.later : figures.first,
              figures)) {
      QFile log(root + "/client.log");
      if (log.open(QIODevice::ReadOnly)) std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
      return false;
    }
    QThread::msleep(300);
  }
  client.Stop();
  // The service forgets the connection before the next client comes.
  for (QElapsedTimer wait; service.Get("/push/status").value("users").toObject().contains(user);) {
    if (!wait.isValid()) wait.start();
    if (wait.elapsed() > 10000) break;
    QThread::msleep(50);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  QTemporaryDir root;
  TService service;
  QDir(root.path()).mkpath("svc");
  if (!service.Start(root.path() + "/svc") || !AnswerFollowList(service, Shows())) {
    std::fprintf(stderr, "bench_push_screen: the reference service did not start\n");
    return 1;
  }
  TXServer x;
  TProbe probe;
  if (!x.Start() || !probe.Open(x.display)) {
    std::fprintf(stderr, "bench_push_screen: no X server with the DAMAGE and XTEST extensions (Xvfb)\n");
    return 1;
  }
  std::printf("pushed update -> panel entry on top and pop-up painted on the X server (Xvfb), %d runs\n",
              runs);
  TFigures figures;
  for (int i = 0; i < runs; ++i)
    if (!Run(probe, service, x, root.path() + QStringLiteral("/run%1").arg(i), figures)) {
      std::fprintf(stderr, "bench_push_screen: run %d did not complete\n", i + 1);
      return 1;
    }
  std::printf("medians (min-max), from the control request's write to the last change on the X server\n");
  PrintFigure("first push of a run", figures.first, "<= 8 ms");
  PrintFigure("later pushes", figures.later, "<= 4 ms");
  std::printf("  damage reports per push: at most %d\n", figures.changesMax);
  return 0;
}
