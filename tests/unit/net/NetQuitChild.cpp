// A client process in miniature for the quitting test: starts requests
// against ZEFO_SERVICE_URL, quits while they are in flight, and reports
// whether any handler ran and whether every worker ended.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "Executable.h"
#include "QueryThread.h"
#include "Requests.h"
#include "Synchronize.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zefo::InitSynchronize();
  // Arguments: when to quit, and how long quitting may wait for workers.
  const int quitAfterMs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 300;
  const int quitWaitMs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 5000;
  zefo::TQueryThread::ShutdownOnQuit(quitWaitMs);
  for (int i = 0; i < 3; ++i) {
    auto getter = std::make_shared<zefo::TGetSubscription>(
        [](zefo::IExecutable*) { std::puts("FAILED-CALLED"); }, QStringLiteral("abc"));
    auto handler = zefo::TOnData::Create([](zefo::IOnData&) { std::puts("HANDLER-CALLED"); });
    zefo::TQueryThread::Run(zefo::TExecutable::Create(getter, handler), false);
  }
  QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
  const int code = app.exec();
  std::printf("LIVE %d\n", zefo::TQueryThread::LiveCount());
  std::fflush(stdout);
  return code;
}
