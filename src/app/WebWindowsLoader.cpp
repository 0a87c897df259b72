#include "app/WebWindowsLoader.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QThread>
#include <mutex>

#include "net/WorkerRegistry.h"
#include "shell/CommonLog.h"
#include "ui/common/WebWindows.h"

namespace zefo {

IWebWindows* LoadWebWindows() {
  static IWebWindows* windows = []() -> IWebWindows* {
    // Never unloaded (a QLibrary going away leaves its library loaded): its
    // windows and their classes live until the end.
    static QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/libzefo-web.so"));
    const auto entry = reinterpret_cast<TWebWindowsEntry>(module.resolve("ZefoWebWindows"));
    if (!entry) {
      LogError(QStringLiteral("The web windows cannot be loaded: ") + module.errorString());
      return nullptr;
    }
    LogMedium(QStringLiteral("Web windows loaded from ") + module.fileName());
    return entry();
  }();
  return windows;
}

void PreloadWebWindows() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading binds some hundred thousand relocations of Qt WebEngine: that
    // is done beside the main thread, which stays free for the window.
    QThread* loader = QThread::create([] { (void)LoadWebWindows(); });
    loader->setObjectName(QStringLiteral("web module loader"));
    TWorkerRegistry::AddKind({"web module loader",
                              [loader](const QDeadlineTimer& deadline) { return loader->wait(deadline); },
                              nullptr});
    loader->start(QThread::LowPriority);
  });
}

}  // namespace zefo
