// zefo-refservice: the reference service Zefo runs and is tested against.
// Prints one ready line, then serves until SIGTERM or SIGINT.

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Assets.h"
#include "Catalogue.h"
#include "CertFactory.h"
#include "ControlService.h"
#include "HttpService.h"
#include "PushServer.h"
#include "RequestLog.h"
#include "ServiceState.h"
#include "TapServer.h"

#ifndef ZEFO_TOKEN_SALT_DEFAULT
#error "ZEFO_TOKEN_SALT_DEFAULT must come from the build"
#endif

namespace {

// Printed on stdout for --help and on stderr after an unknown option; the ready line it describes
// is printed by main once the push server has started and both HTTP listeners are bound.
constexpr const char* kUsage =
    "Usage: zefo-refservice [options]\n"
    "  --http-port N      HTTP service, router and pages (0 = any free port; default 18080)\n"
    "  --push-port N      TLS push server (0 = any free port; default 18443)\n"
    "  --control-port N   control interface on loopback (0 = any free port; default 18081)\n"
    "  --data DIR         keep state and certificates in DIR (default: memory and a temporary folder)\n"
    "  --salt TEXT        token salt (default: the build's ZEFO_TOKEN_SALT)\n"
    "  --empty-users      new users start with an empty follow list\n"
    "  --echo MODE        answer keep-alives with echo chunks: none (default), space, newline, alternate\n"
    "  --news-every SEC   demo: every SEC seconds one followed resource gets news, pushed to its followers\n"
    "  --offer-version V  the version reply names V from the start (until a reset)\n"
    "  --installer FILE   the update's installer is FILE (a real one, with its sha256 in the version\n"
    "                     reply) instead of a stand-in that records how it was started\n"
    "  --help             this text\n"
    "Prints 'zefo-refservice ready http=P push=P control=P ca=FILE' when serving.\n";

// Defaults match the usage text; starterList is cleared only by --empty-users, and newsEverySec 0
// leaves the news loop off.
struct TOptions {
  int httpPort = 18080, pushPort = 18443, controlPort = 18081;
  std::string dataDir;
  std::string salt = ZEFO_TOKEN_SALT_DEFAULT;
  bool starterList = true;
  zefo::refsvc::TEchoMode echo = zefo::refsvc::TEchoMode::None;
  int newsEverySec = 0;
  std::string offerVersion;
  std::string installer;
};

// Only a whole decimal number from 0 to 65535 is taken: "8080x" leaves end on 'x' and "70000" is
// out of range, both refused with *port unchanged.
bool ParsePort(const char* text, int* port) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<int>(v);
  return true;
}

// 0: go on, 1: exit 0 (help), 2: exit with error.
int ParseArgs(int argc, char** argv, TOptions* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value, advancing i so the loop does not read it
    // again as an option; null at the end of the list.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (arg == "--empty-users") {
      o->starterList = false;
    } else if (arg == "--http-port" || arg == "--push-port" || arg == "--control-port") {
      int* port = arg == "--http-port" ? &o->httpPort : arg == "--push-port" ? &o->pushPort : &o->controlPort;
      if (!(v = value()) || !ParsePort(v, port)) {
        std::fprintf(stderr, "zefo-refservice: %s needs a port number\n", arg.c_str());
        return 2;
      }
    } else if (arg == "--echo") {
      using zefo::refsvc::TEchoMode;
      // A missing value becomes an empty mode and falls into the error branch.
      const std::string mode = (v = value()) ? v : "";
      if (mode == "none" || mode == "space" || mode == "newline" || mode == "alternate") {
        o->echo = mode == "none"      ? TEchoMode::None
                  : mode == "space"   ? TEchoMode::Space
                  : mode == "newline" ? TEchoMode::Newline
                                      : TEchoMode::Alternate;
      } else {
        std::fprintf(stderr, "zefo-refservice: --echo needs none, space, newline or alternate\n");
        return 2;
      }
    } else if (arg == "--news-every") {
      // Seconds go through ParsePort, so they must lie between 0 and 65535.
      if (!(v = value()) || !ParsePort(v, &o->newsEverySec)) {
        std::fprintf(stderr, "zefo-refservice: --news-every needs a number of seconds\n");
        return 2;
      }
    } else if (arg == "--data" || arg == "--salt" || arg == "--offer-version" || arg == "--installer") {
      // A later repeat of any of these options overwrites the earlier value.
      if (!(v = value())) {
        std::fprintf(stderr, "zefo-refservice: %s needs a value\n", arg.c_str());
        return 2;
      }
      (arg == "--data"            ? o->dataDir
       : arg == "--salt"          ? o->salt
       : arg == "--offer-version" ? o->offerVersion
                                  : o->installer) = v;
    } else {
      std::fprintf(stderr, "zefo-refservice: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

// Both servers listen on loopback only. Port 0 lets the system choose and returns the port taken;
// a fixed port returns itself or -1, so callers treat anything not positive as failure.
int BindHttp(httplib::Server& server, int port) {
  if (port == 0) return server.bind_to_any_port("127.0.0.1");
  return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zefo::refsvc;
  TOptions options;
  // ParseArgs' 1 (help shown) exits 0 and its 2 exits 2.
  if (const int r = ParseArgs(argc, argv, &options)) return r == 1 ? 0 : 2;

  // Signals are taken by sigwait below; every thread started from here on
  // inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a closed connection then returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::string tempDir;
  std::string certDir;
  // Without --data, certificates go to a fresh mkdtemp folder removed at exit and the empty
  // stateFile keeps state in memory; with it, they go to DIR/tls and state to DIR/state.json.
  if (options.dataDir.empty()) {
    char pattern[] = "/tmp/zefo-refservice-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::perror("zefo-refservice: mkdtemp");
      return 1;
    }
    tempDir = certDir = pattern;
  } else {
    certDir = options.dataDir + "/tls";
    if (!QDir().mkpath(QString::fromStdString(certDir))) {
      std::fprintf(stderr, "zefo-refservice: cannot create %s\n", certDir.c_str());
      return 1;
    }
  }
  const QString stateFile = options.dataDir.empty()
                                ? QString()
                                : QString::fromStdString(options.dataDir) + QStringLiteral("/state.json");

  TCertFiles certs;
  std::string error;
  if (!MakeCertificates(certDir, &certs, &error)) {
    std::fprintf(stderr, "zefo-refservice: %s\n", error.c_str());
    return 1;
  }

  TServiceState state(stateFile, options.starterList);
  TRequestLog log;
  TAssets assets;
  TPushServer push;
  push.SetEchoMode(options.echo);
  // The push server starts first, on the certificates just made; the CA file's path is what the
  // ready line reports.
  if (!push.Start(options.pushPort, certs.certFile, certs.keyFile, &error)) {
    std::fprintf(stderr, "zefo-refservice: %s\n", error.c_str());
    return 1;
  }

  // Requests are small forms and queries; anything larger is refused.
  constexpr size_t kMaxBody = 1 << 20;
  TTapServer httpServer;
  // Each connection holds a pool thread through its keep-alive wait, so 32 bounds the connections
  // served at once.
  httpServer.new_task_queue = [] { return new httplib::ThreadPool(32); };
  httpServer.set_payload_max_length(kMaxBody);
  THttpService http(QByteArray::fromStdString(options.salt), state, log, push, assets);
  http.Install(httpServer);
  // Both overrides edit the reply taken from the installed service, so --offer-version and
  // --installer combine.
  if (!options.offerVersion.empty()) {
    QJsonObject reply = http.VersionReply();
    reply.insert("versionNumber", QString::fromStdString(options.offerVersion));
    http.SetVersionReply(reply);
  }
  if (!options.installer.empty()) {
    QFile file(QString::fromStdString(options.installer));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "zefo-refservice: %s: %s\n", options.installer.c_str(),
                   qPrintable(file.errorString()));
      return 1;
    }
    assets.SetInstaller(file.readAll());
    QJsonObject reply = http.VersionReply();
    reply.insert("sha256", true);  // the reply carries the served file's digest
    http.SetVersionReply(reply);
  }
  // HTTP is bound before the control service is built, because that service is given the HTTP base
  // address with the port actually taken.
  const int httpPort = BindHttp(httpServer, options.httpPort);

  httplib::Server controlServer;
  // The control interface accepts bodies up to 16 MiB, sixteen times the HTTP limit.
  controlServer.set_payload_max_length(16 * kMaxBody);
  TControlService control(http, push, log, state, QStringLiteral("http://127.0.0.1:%1").arg(httpPort));
  control.Install(controlServer);
  const int controlPort = BindHttp(controlServer, options.controlPort);
  // Both binds are checked only here, after both were tried.
  if (httpPort <= 0 || controlPort <= 0) {
    std::fprintf(stderr, "zefo-refservice: cannot listen on the HTTP or control port\n");
    return 1;
  }

  // The listeners run on their own threads; the main thread is left to wait for the stop signal.
  std::thread httpThread([&] { httpServer.listen_after_bind(); });
  std::thread controlThread([&] { controlServer.listen_after_bind(); });

  std::printf("zefo-refservice ready http=%d push=%d control=%d ca=%s\n", httpPort, push.Port(), controlPort,
              certs.caFile.c_str());
  // Flushed at once so a process reading stdout sees the ready line without waiting for a buffer
  // to fill.
  std::fflush(stdout);

  int received = 0;
  if (options.newsEverySec > 0) {
    // Demo news: walk through the catalogue; resources nobody follows are skipped.
    const auto& all = TCatalogue::Demo().Resources();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
    const timespec period{options.newsEverySec, 0};
    const timespec none{0, 0};
    int next = 0, skipped = 0;
    while (received == 0) {
      // Skip ahead at once over resources nobody follows, but never spin.
      const bool hurry = skipped > 0 && skipped < static_cast<int>(all.size());
      // sigtimedwait gives the signal number, or -1 on timeout or interruption; only a signal ends
      // the loop.
      received = sigtimedwait(&stopSignals, nullptr, hurry ? &none : &period);
      if (received > 0) break;
      // Clears the -1 so the while condition keeps looping.
      received = 0;
      // An empty result counts as a skip and grows skipped; anything else resets it to 0.
      const bool anyone = !http.AnnounceNews(all[next].rid, 1, base, true).isEmpty();
      skipped = anyone ? 0 : skipped + 1;
      // Wraps to the start of the catalogue after its last resource.
      next = (next + 1) % static_cast<int>(all.size());
    }
  } else {
    sigwait(&stopSignals, &received);
  }
  std::fprintf(stderr, "zefo-refservice: stopping (signal %d)\n", received);

  // The HTTP listening threads are joined before the push server stops and before the temporary
  // folder holding the certificates is removed.
  http.Stop();
  httpServer.stop();
  controlServer.stop();
  httpThread.join();
  controlThread.join();
  push.Stop();
  if (!tempDir.empty()) QDir(QString::fromStdString(tempDir)).removeRecursively();
  return 0;
}
