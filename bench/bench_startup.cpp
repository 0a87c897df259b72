// How long a second start takes to hand its "show" to the running client
// and end: the real executable, on the offscreen platform, with private
// XDG folders and no service.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Both processes get this same environment, so the second start looks for the running client in
// the same runtime folder.
QProcessEnvironment Environment(const QString& root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* sub : {"data", "config", "runtime"})
    env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(sub).toUpper()),
               root + QLatin1Char('/') + QLatin1String(sub));
  // XDG_RUNTIME_DIR points at the same runtime folder as the loop's entry for it.
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
  // Offscreen, so neither client needs a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Nobody listens here: the client's requests fail at once and retry.
  env.insert(QStringLiteral("ZEFO_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
  env.insert(QStringLiteral("ZEFO_ROUTER_URL"), QStringLiteral("http://127.0.0.1:9"));
  return env;
}

void BM_SecondStartEnds(benchmark::State& state) {
  QTemporaryDir root;
  for (const char* sub : {"data", "config", "runtime"}) QDir(root.path()).mkpath(QLatin1String(sub));
  // The runtime folder is limited to its owner, as the XDG base directory rules ask of
  // XDG_RUNTIME_DIR.
  QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/zefo");
  QProcess first;
  first.setProcessEnvironment(Environment(root.path()));
  first.start(exe, {});
  // The first client counts as ready once this socket file exists; 500 polls of 20 ms wait at most
  // about 10 s.
  const QString socket = root.path() + QStringLiteral("/runtime/zefo-client.sock");
  for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i) QThread::msleep(20);
  if (!QFileInfo::exists(socket)) {
    state.SkipWithError("the first client did not start");
    return;
  }
  // Each iteration is one second start run to its end; it must exit with 0 within 10 s, otherwise
  // the benchmark stops with an error.
  for (auto _ : state) {
    QProcess second;
    second.setProcessEnvironment(Environment(root.path()));
    second.start(exe, {});
    if (!second.waitForFinished(10000) || second.exitCode() != 0) {
      state.SkipWithError("the second start did not end with 0");
      break;
    }
  }
  // Reached whether the loop finished or broke off, so the first client is ended before the
  // temporary folder goes away.
  first.kill();
  first.waitForFinished(5000);
}
BENCHMARK(BM_SecondStartEnds)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before any benchmark runs, since applicationDirPath is read from
  // it to find the client executable beside this binary.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
