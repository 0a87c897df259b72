#include "app/StartupSequence.h"

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/WebWindowsLoader.h"
#include "data/store/LocalCache.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "platform/InstanceChannel.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/FormMain.h"

namespace zefo {
namespace {

QStringList Arguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

bool AskDownload(const QString& caption, const QString& text) {
  return QMessageBox::critical(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

// Keeps the event loop alive until the real windows exist.
std::unique_ptr<QWidget> MakeStandInWindow(const QString& title, const QString& text) {
  auto w = std::make_unique<QWidget>();
  w->setWindowTitle(title);
  w->resize(292, 631);
  auto* layout = new QVBoxLayout(w.get());
  layout->addWidget(new QLabel(text, w.get()));
  return w;
}

void ShowToFront(QWidget& w) {
  if (w.y() >= 30000) w.move(w.x(), 0);
  w.show();
  w.raise();
  w.activateWindow();
}

}  // namespace

QStringList RequiredFiles() { return {}; }

int RunZefo(int& argc, char** argv) {
  const QStringList args = Arguments(argc, argv);
  const bool uninstall = IsFirstSwitch(args, QStringLiteral("-uninstall"));

  // Single instance, for every start including "-uninstall": a later start
  // asks the running client to show itself and ends.
  TInstanceChannel channel;
  if (!channel.TryLock()) {
    (void)channel.Send(kMsgShow);
    return 0;
  }

  ConfigureLog(args);

  // A negative count would wait for ever; it counts as no delay.
  if (const std::optional<int> delay = DelaySeconds(args); delay && *delay > 0) {
    LogMedium(QString::asprintf("Delay start for %d second(s).", *delay));
    QThread::sleep(static_cast<unsigned long>(*delay));
  }

  LogHigh(QStringLiteral("Application.Initialize"));
  // Chromium cannot sandbox the pages of a process run as root.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zefo"));
  app.setQuitOnLastWindowClosed(false);

  for (const QString& file : RequiredFiles())
    if (!CheckRequiredFile(file, &AskDownload)) return 1;

  TIniHelper ini(GetAppDataDir() + QStringLiteral("config.ini"));
  TUserInfo userInfo(ini);

  TDataModule2 cache;
  cache.init(GetAppDataDir() + QStringLiteral("cache.db"));

  InitSynchronize();
  // Workers are released and waited for while the windows still exist.
  TWorkerRegistry::ShutdownOnQuit();

  std::unique_ptr<QWidget> survey;
  std::unique_ptr<TMainForm> mainForm;
  if (uninstall) {
    survey = MakeStandInWindow(QStringLiteral("卸载 Zefo"), QString());
    survey->show();
  } else {
    TMainFormWindows windows;
    windows.CreateDetailWindow = [&ini, &userInfo](const IResourceManagerPtr& followList) -> IDetailWindow* {
      IWebWindows* web = LoadWebWindows();
      return web ? web->CreateDetailWindow(followList, ini, [&userInfo] { return userInfo.GetLoginName(); })
                 : nullptr;
    };
    windows.CreateResourceWindow = []() -> IResourceWindow* {
      IWebWindows* web = LoadWebWindows();
      return web ? web->CreateResourceWindow() : nullptr;
    };
    windows.CreateLoginWindow = []() -> ILoginWindow* {
      IWebWindows* web = LoadWebWindows();
      return web ? web->CreateLoginWindow() : nullptr;
    };
    mainForm = std::make_unique<TMainForm>(ini, userInfo, cache, args, std::move(windows));
    mainForm->show();
  }
  // The log-off or shutdown query: agree, and end.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [](QSessionManager&) { QCoreApplication::quit(); });

  channel.SetHandler([&](const QString& message) -> QString {
    if (message == kMsgShow) {
      LogMedium(QStringLiteral("TMainForm: show requested by another instance"));
      if (mainForm)
        mainForm->ShowMainForm();
      else if (survey)
        ShowToFront(*survey);
    } else if (message == kMsgQuit) {
      QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QString();
  });

  QObject::connect(&channel, &TInstanceChannel::RequestRefused, &app, [](qsizetype bytes) {
    LogError(QStringLiteral("Main: dropped an instance request of over %1 bytes").arg(bytes));
  });
  if (!channel.Listen()) LogError(QStringLiteral("Main: cannot listen on %1").arg(channel.SocketPath()));
  LogHigh(QStringLiteral("Application.Run"));
  return app.exec();
}

}  // namespace zefo
