// Starts the real client executable (a copy in a temporary folder, so its
// log file lands there) with temporary XDG folders.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <vector>

#include "Desktop.h"
#include "Processes.h"
#include "ScopeGuard.h"
#include "TestEnv.h"
#include "WebEngineSanitizer.h"
#include "platform/InstanceChannel.h"

using namespace zefo;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must run before runtime_ is read at the end of SetUp, so that runtime_ names the fresh
    // runtime folder where the channel sockets of the started clients appear.
    test::UseFreshXdgFolders();
    // Laid out as in a package: the program in bin/, the shared libraries
    // it finds relative to itself in lib/ beside it.
    const QString root = test::MakeTempDir(QStringLiteral("app"));
    dir_ = root + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(dir_));
    // canonicalFilePath resolves the "/../" in the build's path to its lib folder, so the link
    // points at an absolute target; if that folder does not exist the path is empty, the link is
    // not made and the assertion ends the setup.
    ASSERT_TRUE(QFile::link(QFileInfo(test::BinDir() + QStringLiteral("/../lib")).canonicalFilePath(),
                            root + QStringLiteral("/lib")));
    exe_ = dir_ + QStringLiteral("/zefo");
    // The copy, not the built file, is started, so ZefoLog.log is written into dir_, where LogText
    // looks for it.
    ASSERT_TRUE(QFile::copy(test::BinDir() + QStringLiteral("/zefo"), exe_));
    runtime_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
  }
  QProcess& Start(const QStringList& args) {
    // The environment is read at each start, so a variable set in the test before Start (as
    // ScopedEnv does below) reaches the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    test::AddClientSanitizerOptions(env);
    return procs_.Start(exe_, args, env);
  }
  // The owner listens once its socket appears.
  static bool WaitForOwner() { return test::TProcesses::WaitForChannel(kClientChannel, true, 10000); }
  QString LogText() const {
    // Read whole on every call; a missing file gives an empty string, so the polling loops simply
    // go on waiting until it appears.
    QFile f(dir_ + QStringLiteral("/ZefoLog.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString ConfigPath() const {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zefo/config.ini");
  }

  QString dir_, exe_, runtime_;
  test::TProcesses procs_;
};

TEST_F(StartupTest, SecondStartAsksTheFirstToShowAndEndsWithZero) {
  QProcess& first = Start({QStringLiteral("-log"), QStringLiteral("-L")});
  ASSERT_TRUE(WaitForOwner());
  // How fast it ends is measured by bench_startup.
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("-uninstall")}}) {
    // Each second start, with no arguments and with -uninstall, must hand over to the running
    // first one and end normally with 0; each such hand-over is expected to log "show requested"
    // once in the first's log, hence a count of 2 below.
    QProcess& second = Start(args);
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }
  QElapsedTimer t;
  t.start();
  while (LogText().count(QStringLiteral("show requested")) < 2 && t.elapsed() < 5000) QThread::msleep(20);
  EXPECT_EQ(LogText().count(QStringLiteral("show requested")), 2);
  // The second starts must not have ended the first.
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StartupTest, LogSwitchesWriteWellFormedLinesBesideTheExecutable) {
  QProcess& p =
      Start({QStringLiteral("-log"), QStringLiteral("-L"), QStringLiteral("-delay"), QStringLiteral("0")});
  ASSERT_TRUE(WaitForOwner());
  QElapsedTimer t;
  t.start();
  while (!LogText().contains(QStringLiteral("Application.Run")) && t.elapsed() < 10000) QThread::msleep(20);
  // Killed and waited for before the log is split, so the file no longer grows while its lines are
  // checked.
  p.kill();
  p.waitForFinished(5000);
  // Lines end in CRLF; each must look like "<text> [<digits>] => <text>", for example "x [3] =>
  // Application.Initialize", and the first must be the initialize entry.
  QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 2);
  const QRegularExpression re(QStringLiteral("^\\S.* \\[\\d+\\] => .+$"));
  for (const QString& line : lines) EXPECT_TRUE(re.match(line).hasMatch()) << line.toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("=> Application.Initialize")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("=> Application.Run")));
}

TEST_F(StartupTest, WithoutLogSwitchNoLogFileIsCreated) {
  QProcess& p = Start({QStringLiteral("-L")});
  ASSERT_TRUE(WaitForOwner());
  p.kill();
  p.waitForFinished(5000);
  // Only -log makes the client write ZefoLog.log beside the executable; -L alone does not.
  EXPECT_FALSE(QFileInfo::exists(dir_ + QStringLiteral("/ZefoLog.log")));
}

// The product's channels answer only the product's requests: what its
// windows show or a picture of the screen (written wherever the sender
// asks) are for the test client alone.
TEST_F(StartupTest, TheClientAnswersNoTestRequests) {
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("-uninstall")}}) {
    SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
    QProcess& p = Start(args);
    const QString channelName = args.isEmpty() ? kClientChannel : kUninstallChannel;
    ASSERT_TRUE(test::TProcesses::WaitForChannel(channelName, true, 10000));
    const QString shot = dir_ + QStringLiteral("/shot.png");
    const TInstanceChannel channel(channelName);
    for (const QString& request :
         {QStringLiteral("test-shot ") + shot, QStringLiteral("test-state"),
          QStringLiteral("test-where MainForm"), QStringLiteral("test-prop MainForm x")}) {
      // A value means the channel answered; the answer must be empty for every test request.
      const std::optional<QString> answer = channel.Send(request, 5000);
      ASSERT_TRUE(answer.has_value()) << request.toStdString();
      EXPECT_TRUE(answer->isEmpty()) << request.toStdString() << " => " << answer->toStdString();
    }
    // The test-shot request must not have written a picture.
    EXPECT_FALSE(QFileInfo::exists(shot));
    p.kill();
    p.waitForFinished(5000);
    // The killed process may leave its socket file behind; it is removed so that the next round's
    // WaitForChannel, which only checks that the file exists, cannot pass on a stale one.
    QFile::remove(runtime_ + QLatin1Char('/') + channelName + QStringLiteral(".sock"));
  }
}

TEST_F(StartupTest, FirstRunWritesTheUserIdAndTheNextRunKeepsIt) {
  QString id;
  for (int run = 0; run < 2; ++run) {
    QProcess& p = Start({});
    ASSERT_TRUE(WaitForOwner());
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(ConfigPath()) && t.elapsed() < 10000) QThread::msleep(20);
    p.terminate();
    p.waitForFinished(5000);
    // Removed so that the second run's WaitForOwner waits for a socket of the new process, not one
    // left by the first.
    QFile::remove(runtime_ + QStringLiteral("/zefo-client.sock"));
    const QString now =
        QSettings(ConfigPath(), QSettings::IniFormat).value(QStringLiteral("UserInfo/UserId")).toString();
    // The id must be 32 upper-case hexadecimal digits; the second run must read back the same id
    // the first wrote.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(now).hasMatch())
        << now.toStdString();
    if (run == 0) {
      id = now;
    } else {
      EXPECT_EQ(now, id);
    }
  }
}

TEST_F(StartupTest, SimultaneousStartsLeaveExactlyOneRunning) {
  std::vector<QProcess*> started;
  for (int i = 0; i < 4; ++i) started.push_back(&Start({}));
  QElapsedTimer t;
  t.start();
  auto running = [&] {
    int n = 0;
    for (QProcess* p : started) n += p->state() == QProcess::Running;
    return n;
  };
  while (running() > 1 && t.elapsed() < 10000) {
    // With no event loop in the test, a QProcess only notices that its child ended during a
    // waitFor call; these 10 ms waits give every process that chance on each pass.
    for (QProcess* p : started) p->waitForFinished(10);
  }
  // A further pause and check, so a start that ends late is still seen; the count must then be
  // exactly 1, so every start ending would fail too.
  QThread::msleep(300);
  for (QProcess* p : started) p->waitForFinished(10);
  EXPECT_EQ(running(), 1);
  for (QProcess* p : started)
    if (p->state() == QProcess::NotRunning) {
      // Each start that gave way must have ended with 0.
      EXPECT_EQ(p->exitCode(), 0);
    }
}

TEST_F(StartupTest, DataFolderThatCannotBeCreatedStillStartsAndLogsTheError) {
  // A plain file, so any folder path below it cannot be created.
  const QString blocker = test::MakeTempDir(QStringLiteral("blocked")) + QStringLiteral("/file");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const test::ScopedEnv home("XDG_DATA_HOME", blocker.toUtf8());  // a file: no folder can be made below it
  QProcess& p = Start({QStringLiteral("-log")});
  ASSERT_TRUE(WaitForOwner());
  QElapsedTimer t;
  t.start();
  while (!LogText().contains(QStringLiteral("Application.Run")) && t.elapsed() < 10000) QThread::msleep(20);
  // The client must keep running after failing to write its settings and must log the failed
  // write.
  EXPECT_EQ(p.state(), QProcess::Running);
  EXPECT_TRUE(LogText().contains(QStringLiteral("ERROR: TIniHelper.WriteString: cannot write")))
      << LogText().toStdString();
}

// A Wayland session with XWayland (here: a Wayland socket that does not
// exist, and an X server): the client starts on X11 and says so once.
TEST_F(StartupTest, AWaylandSessionWithXWaylandRunsOnX11) {
  test::TDesktop desktop;
  ASSERT_FALSE(desktop.Display().isEmpty()) << "Xvfb did not start";
  QProcessEnvironment env = desktop.Environment();
  // Without QT_QPA_PLATFORM the client picks its platform itself; WAYLAND_DISPLAY names a socket
  // that does not exist while DISPLAY (from the desktop's environment) names a real X server.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("zefo-no-such-compositor"));
  test::AddClientSanitizerOptions(env);
  // Started through procs_ directly, since Start would use the system environment rather than the
  // desktop's.
  QProcess& client = procs_.Start(exe_, {QStringLiteral("-log"), QStringLiteral("-L")}, env);
  ASSERT_TRUE(WaitForOwner()) << "the client did not start";
  EXPECT_EQ(client.state(), QProcess::Running);
  // The XWayland notice must be logged exactly once.
  EXPECT_EQ(LogText().count(QStringLiteral("running on X11 through XWayland")), 1) << LogText().toStdString();
}

}  // namespace
