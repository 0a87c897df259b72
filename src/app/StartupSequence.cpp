#include "app/StartupSequence.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/WebWindowsLoader.h"
#include "data/store/LocalCache.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "platform/DisplayPlatform.h"
#include "platform/InstanceChannel.h"
#include "session/Session.h"
#include "shell/CommandLine.h"
#include "shell/CommonLog.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/detail/FormDetail2.h"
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

// What either start does once it holds its lock, before the application
// object exists: the log, the asked-for delay, the display platform, the web
// view's sandbox.
void PrepareProcess(const QStringList& args) {
  ConfigureLog(args);

  // A negative count would wait for ever; it counts as no delay.
  if (const std::optional<int> delay = DelaySeconds(args); delay && *delay > 0) {
    LogMedium(QString::asprintf("Delay start for %d second(s).", *delay));
    QThread::sleep(static_cast<unsigned long>(*delay));
  }

  LogHigh(QStringLiteral("Application.Initialize"));
  if (const QString note = ApplyDisplayPlatform(); !note.isEmpty()) LogHigh(note);
  // Chromium cannot sandbox the pages of a process run as root.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("Zefo"));
  app.setQuitOnLastWindowClosed(false);
}

bool RequiredFilesPresent() {
  for (const QString& file : RequiredFiles())
    if (!CheckRequiredFile(file, &AskDownload)) return false;
  return true;
}

// The process-wide objects, made in this order by either start.
struct TProcessObjects {
  TProcessObjects() : ini(GetAppDataDir() + QStringLiteral("config.ini")), userInfo(ini) {
    cache.init(GetAppDataDir() + QStringLiteral("cache.db"));
  }

  TIniHelper ini;
  TUserInfo userInfo;
  TDataModule2 cache;
};

void StartWorkers() {
  InitSynchronize();
  // Workers are released and waited for while the windows still exist.
  TWorkerRegistry::ShutdownOnQuit();
}

// Answers the start's channel and runs the event loop.
int RunEventLoop(QApplication& app, TInstanceChannel& listening) {
  QObject::connect(&listening, &TInstanceChannel::RequestRefused, &app, [](qsizetype bytes) {
    LogError(QStringLiteral("Main: dropped an instance request of over %1 bytes").arg(bytes));
  });
  if (!listening.Listen()) LogError(QStringLiteral("Main: cannot listen on %1").arg(listening.SocketPath()));
  LogHigh(QStringLiteral("Application.Run"));
  return app.exec();
}

// "-uninstall": the survey alone, no client.
int RunUninstallSurvey(int& argc, char** argv, const QStringList& args, const TTestHooks& hooks) {
  // Single instance here too: while a client runs, the survey asks it to
  // show itself and ends.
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
  if (!surveyChannel.TryLock()) {
    (void)surveyChannel.Send(kMsgShow);
    return 0;
  }
  channel.Unlock();

  PrepareProcess(args);
  QApplication app(argc, argv);
  SetUpApplication(app);
  if (!RequiredFilesPresent()) return 1;
  TProcessObjects objects;
  StartWorkers();

  auto survey = std::make_unique<TUninstallForm>(objects.ini);
  // Not QCoreApplication::quit: that asks every visible window to close
  // first, and the survey refuses (it hides instead), so the request would
  // be lost.
  const auto end = [] { QCoreApplication::exit(0); };
  // Runs inside the poll's handler: the answer "1" goes out first.
  survey->OnEnd = [&] { QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection); };
  survey->show();
  // The log-off or shutdown query: agree, and end.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { end(); });

  surveyChannel.SetHandler([&](const QString& message) -> QString {
    if (hooks.survey)
      if (std::optional<QString> answer = hooks.survey(message, *survey, objects.userInfo)) return *answer;
    if (message == kMsgUninstallQuery) return survey->Answer();
    if (message == kMsgShow) {
      LogMedium(QStringLiteral("TUninstallForm: show requested by another instance"));
      survey->BringBack();
    }
    return QString();
  });
  return RunEventLoop(app, surveyChannel);
}

// How long after a detail window opens the web windows' module is loaded:
// the window is complete well before.
constexpr int kPreloadAfterMs = 1000;

TMainFormWindows WebWindows(TIniHelper& ini, TUserInfo& userInfo) {
  TMainFormWindows windows;
  // The detail window is plain widgets and shows at once; only its play
  // panel's view comes from the web windows' module, with the first play.
  windows.CreateDetailWindow = [&ini, &userInfo](const IResourceManagerPtr& followList) -> IDetailWindow* {
    // Once the window is on screen the module is loaded beside it, for the
    // play that may follow.
    QTimer::singleShot(kPreloadAfterMs, [] { PreloadWebWindows(); });
    return new TDetailForm2(
        followList, ini, [&userInfo] { return userInfo.GetLoginName(); },
        [](QWidget* panel) -> IPlayView* {
          IWebWindows* web = LoadWebWindows();
          return web ? web->CreatePlayView(panel) : nullptr;
        });
  };
  windows.CreateResourceWindow = []() -> IResourceWindow* {
    IWebWindows* web = LoadWebWindows();
    return web ? web->CreateResourceWindow() : nullptr;
  };
  windows.CreateLoginWindow = []() -> ILoginWindow* {
    IWebWindows* web = LoadWebWindows();
    return web ? web->CreateLoginWindow() : nullptr;
  };
  return windows;
}

int RunClient(int& argc, char** argv, const QStringList& args, const TTestHooks& hooks) {
  // Single instance: a later start asks the running client to show itself
  // and ends.
  TInstanceChannel channel;
  if (!channel.TryLock()) {
    (void)channel.Send(kMsgShow);
    return 0;
  }

  PrepareProcess(args);
  QApplication app(argc, argv);
  SetUpApplication(app);
  if (!RequiredFilesPresent()) return 1;
  TProcessObjects objects;
  StartWorkers();

  // The run's data and rules; the main window, made after it and gone
  // before it, is its view.
  auto session = std::make_unique<TSession>(objects.ini, objects.userInfo, objects.cache, args);
  auto mainForm = std::make_unique<TMainForm>(*session, args, WebWindows(objects.ini, objects.userInfo));
  // Ends the process the way its own window would. Not QCoreApplication::
  // quit: that asks every visible window to close first, and the panel
  // refuses (it hides instead), so the request would be lost.
  const auto end = [&] { mainForm->Exit(); };
  session->Start();
  mainForm->show();
  // The log-off or shutdown query: agree, and end.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { end(); });

  channel.SetHandler([&](const QString& message) -> QString {
    if (hooks.client)
      if (std::optional<QString> answer = hooks.client(message, *mainForm, objects.userInfo)) return *answer;
    if (message == kMsgShow) {
      LogMedium(QStringLiteral("TMainForm: show requested by another instance"));
      mainForm->ShowMainForm();
    } else if (message == kMsgQuit) {
      QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection);
    }
    return QString();
  });
  return RunEventLoop(app, channel);
}

}  // namespace

QStringList RequiredFiles() { return {}; }

int RunZefo(int& argc, char** argv, const TTestHooks& hooks) {
  const QStringList args = Arguments(argc, argv);
  if (IsFirstSwitch(args, QStringLiteral("-uninstall"))) return RunUninstallSurvey(argc, argv, args, hooks);
  return RunClient(argc, argv, args, hooks);
}

}  // namespace zefo
