// A client in miniature for the many-posters test: follows N resources
// whose posters ZEFO_SERVICE_URL never delivers, quits after a while, and
// reports what it had running and whether every download worker ended.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "data/T_Collection.h"
#include "data/T_ResourceManager.h"
#include "data/store/Downloader.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zefo::InitSynchronize();
  const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
  const int quitAfterMs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1000;
  bool ended = false;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
    std::printf("RUNNING %d\n", zefo::TDownloadQueue::Instance().RunningCount());
    ended = zefo::TWorkerRegistry::ShutdownAll(5000);
  });

  const QString base = qEnvironmentVariable("ZEFO_SERVICE_URL");
  zefo::TCollection list;
  for (int i = 0; i < count; ++i) {
    auto info = std::make_shared<zefo::TResourceInfo>();
    info->FdwResID = QStringLiteral("r%1").arg(i);
    info->FstrPoster = base + QStringLiteral("/poster/%1.png").arg(i);
    list.Add(info->FdwResID, info);
  }
  auto follow = zefo::TResourceManager::Create();
  follow->Assign(list);
  std::printf("FOLLOWED %d\n", follow->Count());
  std::fflush(stdout);

  QTimer::singleShot(quitAfterMs, &app, &QCoreApplication::quit);
  const int code = app.exec();
  if (ended) std::printf("WORKERS ENDED\n");
  std::fflush(stdout);
  return code;
}
