#include "app/StartupSequence.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <memory>

#include "app/WebWindowsLoader.h"
#include "data/store/LocalCache.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "platform/InstanceChannel.h"
#include "session/Session.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/main/FormMain.h"
#include "ui/maintenance/FormUninstall.h"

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

}  // namespace

QStringList RequiredFiles() { return {}; }

int RunZefo(int& argc, char** argv, const TTestHooks& hooks) {
  const QStringList args = Arguments(argc, argv);
  const bool uninstall = IsFirstSwitch(args, QStringLiteral("-uninstall"));

  // Single instance, for every start including "-uninstall": a later start
  // asks the running client to show itself and ends.
  TInstanceChannel channel;
  if (!channel.TryLock()) {
    (void)channel.Send(kMsgShow);
    return 0;
  }
  // The survey has passed the check, and now lets go of the client's lock,
  // so the clients it ends can be told apart from itself and a client may
  // start beside it; it answers on a channel of its own. A second survey
  // brings the first forward and ends.
  TInstanceChannel surveyChannel(kUninstallChannel);
  if (uninstall) {
    if (!surveyChannel.TryLock()) {
      (void)surveyChannel.Send(kMsgShow);
      return 0;
    }
    channel.Unlock();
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

  std::unique_ptr<TUninstallForm> survey;
  // The run's data and rules; the main window, made after it and gone
  // before it, is its view.
  std::unique_ptr<TSession> session;
  std::unique_ptr<TMainForm> mainForm;
  // Ends the process the way its own window would. Not QCoreApplication::
  // quit: that asks every visible window to close first, and the panel and
  // the survey refuse (they hide instead), so the request would be lost.
  const auto end = [&] {
    if (mainForm)
      mainForm->Exit();
    else
      QCoreApplication::exit(0);
  };
  if (uninstall) {
    survey = std::make_unique<TUninstallForm>(ini);
    // Runs inside the poll's handler: the answer "1" goes out first.
    survey->OnEnd = [&] { QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection); };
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
    session = std::make_unique<TSession>(ini, userInfo, cache, args);
    mainForm = std::make_unique<TMainForm>(*session, args, std::move(windows));
    session->Start();
    mainForm->show();
  }
  // The log-off or shutdown query: agree, and end.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { end(); });

  if (survey) {
    surveyChannel.SetHandler([&](const QString& message) -> QString {
      if (hooks.survey)
        if (std::optional<QString> answer = hooks.survey(message, *survey, userInfo)) return *answer;
      if (message == kMsgUninstallQuery) return survey->Answer();
      if (message == kMsgShow) {
        LogMedium(QStringLiteral("TUninstallForm: show requested by another instance"));
        survey->BringBack();
      }
      return QString();
    });
  } else {
    channel.SetHandler([&](const QString& message) -> QString {
      if (hooks.client)
        if (std::optional<QString> answer = hooks.client(message, *mainForm, userInfo)) return *answer;
      if (message == kMsgShow) {
        LogMedium(QStringLiteral("TMainForm: show requested by another instance"));
        if (mainForm) mainForm->ShowMainForm();
      } else if (message == kMsgQuit) {
        QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection);
      }
      return QString();
    });
  }

  TInstanceChannel& listening = survey ? surveyChannel : channel;
  QObject::connect(&listening, &TInstanceChannel::RequestRefused, &app, [](qsizetype bytes) {
    LogError(QStringLiteral("Main: dropped an instance request of over %1 bytes").arg(bytes));
  });
  if (!listening.Listen()) LogError(QStringLiteral("Main: cannot listen on %1").arg(listening.SocketPath()));
  LogHigh(QStringLiteral("Application.Run"));
  return app.exec();
}

}  // namespace zefo
