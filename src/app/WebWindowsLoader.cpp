#include "app/WebWindowsLoader.h"

#include <QCoreApplication>
#include <QLibrary>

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

}  // namespace zefo
