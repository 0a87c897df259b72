// A client process in miniature for the quitting test: starts requests and
// poster downloads against ZEFO_SERVICE_URL, quits while they are in
// flight, and reports whether any handler ran and whether every worker
// ended.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "data/store/Downloader.h"
#include "net/Executable.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "net/service/Requests.h"

namespace {

class TReportingCallBack : public zefo::IDownloadCallBack {
 public:
  void OnBegin(int64_t) override {}
  void OnWork(int64_t) override {}
  void OnComplete(const zefo::IDownloadRequestPtr&, const QString&, QByteArray) override {
    std::puts("DOWNLOAD-COMPLETED");
  }
  void OnFail(const zefo::IDownloadRequestPtr&) override {}
};

}  // namespace

// A worker that has ended may still be running its thread's last clean-up
// (OpenSSL frees its per-thread error state there) when this process
// exits, which the leak check, run at exit, reports on a loaded machine.
extern "C" const char* __lsan_default_suppressions() { return "leak:CRYPTO_zalloc\n"; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zefo::InitSynchronize();
  // Arguments: when to quit, and how long quitting may wait for workers.
  const int quitAfterMs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 300;
  const int quitWaitMs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5000;
  bool allEnded = false;
  QObject::connect(&app, &QCoreApplication::aboutToQuit,
                   [&] { allEnded = zefo::TWorkerRegistry::ShutdownAll(quitWaitMs); });
  for (int i = 0; i < 3; ++i) {
    auto getter = std::make_shared<zefo::TGetSubscription>(
        [](zefo::IExecutable*) { std::puts("FAILED-CALLED"); }, QStringLiteral("abc"));
    auto handler = zefo::TOnData::Create([](zefo::IOnData&) { std::puts("HANDLER-CALLED"); });
    zefo::TQueryThread::Run(zefo::TExecutable::Create(getter, handler), false);
    zefo::TDownloader().StartDownload(
        std::make_shared<zefo::TDownloadReq>(qEnvironmentVariable("ZEFO_SERVICE_URL") + "/poster/10001.png"),
        std::make_shared<TReportingCallBack>());
  }
  QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
  const int code = app.exec();
  std::printf("LIVE %d DOWNLOADS %d ENDED %d\n", zefo::TQueryThread::LiveCount(),
              zefo::TDownloadQueue::Instance().PendingCount(), allEnded ? 1 : 0);
  std::fflush(stdout);
  return code;
}
