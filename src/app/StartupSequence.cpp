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
#include "ui/detail/FormLogin.h"
#include "ui/detail/FormResource.h"
#include "ui/main/FormMain.h"
#include "ui/maintenance/FormUninstall.h"
#include "ui/webhost/WebHostLink.h"
#include "ui/webhost/WebHostServer.h"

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

// Chromium cannot sandbox the pages of a process run as root.
void AllowWebEngineAsRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
  AllowWebEngineAsRoot();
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

// The windows, with their web views made by the web host process when
// there is one (`host`), else by the web windows' module in this process.
TMainFormWindows WebWindows(TIniHelper& ini, TUserInfo& userInfo, TWebHostLink* host) {
  const auto views = [host]() -> IWebWindows* { return host ? host : LoadWebWindows(); };
  TMainFormWindows windows;
  // The detail window is plain widgets and shows at once; only its play
  // panel's view comes with the first play.
  windows.CreateDetailWindow = [&ini, &userInfo, host,
                                views](const IResourceManagerPtr& followList) -> IDetailWindow* {
    // Once the window is on screen the engine is made ready beside it, for
    // the play that may follow.
    if (host)
      QTimer::singleShot(kPreloadAfterMs, host, [host] { host->Prestart(); });
    else
      QTimer::singleShot(kPreloadAfterMs, [] { PreloadWebWindows(); });
    return new TDetailForm2(
        followList, ini, [&userInfo] { return userInfo.GetLoginName(); },
        [views](QWidget* panel) -> IPlayView* {
          IWebWindows* web = views();
          return web ? web->CreatePlayView(panel) : nullptr;
        },
        host == nullptr);
  };
  const TMakeWebView makeWebView = [views](QWidget* parent) -> IWebView* {
    IWebWindows* web = views();
    return web ? web->CreateWebView(parent) : nullptr;
  };
  windows.CreateResourceWindow = [makeWebView]() -> IResourceWindow* {
    return new TResourceForm(makeWebView);
  };
  windows.CreateLoginWindow = [makeWebView]() -> ILoginWindow* { return new TLoginForm(makeWebView); };
  return windows;
}

// On X11 the web views live in a process of their own, which goes when no
// page is shown, with Qt WebEngine's hundreds of megabytes. Elsewhere a
// window cannot show another process's view, and with ZEFO_WEB_VIEWS=client
// the module is loaded here.
std::unique_ptr<TWebHostLink> MakeWebHostLink(const QStringList& args) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      qEnvironmentVariable("ZEFO_WEB_VIEWS") == QLatin1String("client"))
    return nullptr;
  // Views have windows of their own; the widgets beside them stay without.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  return std::make_unique<TWebHostLink>(QCoreApplication::applicationFilePath(), LogSwitches(args));
}

// "-webhost <socket>": the web host, started by the client (see
// TWebHostLink); it ends when the client asks or goes away.
int RunWebHost(int& argc, char** argv, const QStringList& args) {
  const int at = FindSwitch(args, QStringLiteral("-webhost"));
  bool ok = false;
  const int socket = at > 0 && at < args.size() ? args[at].toInt(&ok) : -1;
  if (!ok || socket < 0) return 2;
  ConfigureLog(args);
  AllowWebEngineAsRoot();
  // Qt WebEngine draws through OpenGL contexts shared with the windows'.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zefo"));
  app.setQuitOnLastWindowClosed(false);
  IWebWindows* views = LoadWebWindows();
  if (!views) return 1;
  TWebHostServer server(socket, *views);
  // exit, not quit: quit asks the windows first, and the views' windows
  // lost with a client that went away keep it from ending.
  QObject::connect(
      &server, &TWebHostServer::Finished, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  LogMedium(QStringLiteral("TWebHostServer: serving the client"));
  return app.exec();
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
  // Gone after the windows whose views it holds.
  std::unique_ptr<TWebHostLink> webHost = MakeWebHostLink(args);
  auto mainForm =
      std::make_unique<TMainForm>(*session, args, WebWindows(objects.ini, objects.userInfo, webHost.get()));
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
  if (IsFirstSwitch(args, QStringLiteral("-webhost"))) return RunWebHost(argc, argv, args);
  return RunClient(argc, argv, args, hooks);
}

}  // namespace zefo
