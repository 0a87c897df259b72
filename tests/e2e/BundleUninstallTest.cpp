// The per-user folder's uninstall entry (packaging/bundle/uninstall) with
// real processes: a folder laid out from this build's programs below a path
// with blanks, CJK characters and the characters a desktop entry escapes
// ("$", "%"), the test client as its bin/zefo (so the
// test presses the survey's buttons), temporary XDG folders (with blanks
// too) holding the desktop entry, the autostart entry and the data folder,
// and the reference service the survey reports to.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "Processes.h"
#include "RefService.h"
#include "SuiteService.h"
#include "TestEnv.h"
#include "WebEngineSanitizer.h"
#include "platform/Autorun.h"
#include "platform/InstanceChannel.h"

using namespace zefo;

namespace {

const QString kScript = QStringLiteral(ZEFO_UNINSTALL_SCRIPT);

// Where a desktop entry's program is: this folder's, or another Zefo's.
enum class TEntries { Ours, Elsewhere };

struct TCase {
  const char* name;
  QStringList args;
  QString press;  // the survey's button, through the test client
  TEntries entries;
  int exitCode;
  bool bundleGone, entriesGone, dataGone;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class BundleUninstallTest : public test::SuiteServiceTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Service() && Service()->Ok()) << "reference service did not start";
    ASSERT_TRUE(Service()->ClearRequests());
    test::UseFreshXdgFolders();
    const QString base = test::MakeTempDir(QStringLiteral("bundle"));
    // The runtime folder stays short: a local socket's path is limited.
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/my home/数据")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/my home/设置")).toUtf8());
    root_ = base + QStringLiteral("/my apps/Zefo 追剧 $HOME 100%");
    data_ = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zefo");
    desktopEntry_ = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/zefo.desktop");
    outside_ = base + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside_));
    ASSERT_TRUE(Write(outside_ + QStringLiteral("/keep.txt"), "not the bundle's"));
  }

  void TearDown() override {
    // Asked to end, the script ends its survey too.
    for (QProcess* p : scripts_) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      p->waitForFinished(10000);
    }
  }

  static bool Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
  }
  static bool Copy(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to,
                                 QFile::permissions(from) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  }
  static bool Exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

  // The folder as the installer lays it out: the test client as bin/zefo,
  // the poller, the shared libraries in lib/ (found through $ORIGIN/../lib),
  // this script as uninstall; the web module is a link to the build's and
  // share/ holds a link to a folder outside, neither of which may be
  // followed.
  void LayOutBundle() {
    const QString bin = test::BinDir();
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/lib")));
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/share")));
    ASSERT_TRUE(Copy(bin + QStringLiteral("/zefo-test-client"), root_ + QStringLiteral("/bin/zefo")));
    ASSERT_TRUE(Copy(bin + QStringLiteral("/zefo-uninstall-probe"),
                     root_ + QStringLiteral("/bin/zefo-uninstall-probe")));
    ASSERT_TRUE(
        QFile::link(bin + QStringLiteral("/libzefo-web.so"), root_ + QStringLiteral("/bin/libzefo-web.so")));
    const QDir libs(bin + QStringLiteral("/../lib"));
    const QStringList names = libs.entryList({QStringLiteral("*.so*")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << libs.path().toStdString();
    for (const QString& name : names)
      ASSERT_TRUE(Copy(libs.filePath(name), root_ + QStringLiteral("/lib/") + name)) << name.toStdString();
    ASSERT_TRUE(Write(root_ + QStringLiteral("/share/zefo.svg"), "<svg/>"));
    ASSERT_TRUE(QFile::link(outside_, root_ + QStringLiteral("/share/outside")));
    ASSERT_TRUE(Copy(kScript, root_ + QStringLiteral("/uninstall")));
  }

  // A program's path in a desktop entry's Exec as the installer writes it:
  // quoted, with the quoting's escapes, then the value's, then "%%".
  static QString InstallerExec(const QString& program) {
    QString quoted;
    for (const QChar c : program) {
      if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
        quoted += QLatin1Char('\\');
      quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %U");
  }

  // The installer's desktop entry and the client's autostart entry, both
  // starting this folder's program or another Zefo's: a packaged one found
  // through the PATH, and one in a folder whose name begins with this one's.
  void WriteEntries(TEntries entries) {
    const QString program = entries == TEntries::Ours ? root_ + QStringLiteral("/bin/zefo")
                                                      : root_ + QStringLiteral(" old/bin/zefo");
    const QString exec = entries == TEntries::Ours ? InstallerExec(program) : QStringLiteral("zefo");
    ASSERT_TRUE(Write(desktopEntry_, QStringLiteral("[Desktop Entry]\nType=Application\nName=Zefo\nExec=%1\n"
                                                    "Icon=%2/share/zefo.svg\nTerminal=false\n")
                                         .arg(exec, root_)
                                         .toUtf8()));
    ASSERT_TRUE(SetRunOnStartupEntry(true, program));
    ASSERT_TRUE(Exists(AutorunEntryPath()));
  }

  void WriteData() {
    ASSERT_TRUE(Write(data_ + QStringLiteral("/config.ini"), "[Setting]\nAutoRun=1\n"));
    ASSERT_TRUE(Write(data_ + QStringLiteral("/follow list.txt"), "关注"));
  }

  QProcess& RunUninstall(const QString& script, const QStringList& args,
                         const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Signed requests carry the local time read as UTC, as the service expects.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    test::AddClientSanitizerOptions(env);
    env.insert(extra);
    QProcess& p = procs_.Start(script, args, env);
    scripts_.push_back(&p);
    return p;
  }
  // Its exit code once it ended (bounded), its output kept in output_.
  int Finish(QProcess& p, int timeoutMs = 60000) {
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << "the uninstall script did not end";
    output_ = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // The survey statistics the service received.
  int Surveys() {
    int found = 0;
    for (const test::TRecordedRequest& r : Service()->Requests())
      if (r.path == QLatin1String("/behavior") && r.body.contains("code=10&")) ++found;
    return found;
  }
  static bool SurveyAnswers() {
    return TInstanceChannel(kUninstallChannel).Send(kMsgUninstallQuery, 500).has_value();
  }
  // Nothing of the folder, its entries or the data is gone, and no survey
  // is left behind. A running client keeps the autostart entry in step
  // with its own setting: it is not looked at then.
  void ExpectNothingRemoved(bool autostartToo = true) {
    EXPECT_TRUE(Exists(root_ + QStringLiteral("/bin/zefo")));
    EXPECT_TRUE(Exists(root_ + QStringLiteral("/uninstall")));
    EXPECT_TRUE(Exists(desktopEntry_));
    if (autostartToo) {
      EXPECT_TRUE(Exists(AutorunEntryPath()));
    }
    EXPECT_TRUE(Exists(data_ + QStringLiteral("/follow list.txt")));
    EXPECT_FALSE(SurveyAnswers()) << "a survey was left running";
  }

  QString root_, data_, desktopEntry_, outside_, output_;
  test::TProcesses procs_;
  std::vector<QProcess*> scripts_;
};

class BundleUninstallChoiceTest : public BundleUninstallTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(BundleUninstallChoiceTest, TheSurveysAnswerDecidesWhatIsRemoved) {
  const TCase& c = GetParam();
  LayOutBundle();
  WriteEntries(c.entries);
  WriteData();
  ASSERT_FALSE(HasFatalFailure());

  QProcess& script = RunUninstall(root_ + QStringLiteral("/uninstall"), c.args);
  ASSERT_TRUE(test::TProcesses::WaitForChannel(kUninstallChannel)) << "no survey started";
  ASSERT_TRUE(TInstanceChannel(kUninstallChannel).Send(c.press, 5000).has_value());
  EXPECT_EQ(Finish(script), c.exitCode) << output_.toStdString();

  EXPECT_EQ(!Exists(root_), c.bundleGone) << output_.toStdString();
  EXPECT_EQ(!Exists(desktopEntry_), c.entriesGone);
  EXPECT_EQ(!Exists(AutorunEntryPath()), c.entriesGone);
  EXPECT_EQ(!Exists(data_), c.dataGone);
  if (!c.dataGone) {
    EXPECT_TRUE(Exists(data_ + QStringLiteral("/follow list.txt")));
  }
  // The links were removed, never what they point to.
  EXPECT_TRUE(Exists(outside_ + QStringLiteral("/keep.txt")));
  EXPECT_TRUE(Exists(test::BinDir() + QStringLiteral("/libzefo-web.so")));
  EXPECT_FALSE(SurveyAnswers()) << "the survey was left running";
  EXPECT_EQ(Surveys(), c.press == QLatin1String("test-continue") ? 1 : 0);
  // What went is named.
  const auto named = [this](const QString& path) {
    return output_.contains(QStringLiteral("removed ") + path);
  };
  EXPECT_EQ(named(root_), c.bundleGone) << output_.toStdString();
  EXPECT_EQ(named(desktopEntry_), c.entriesGone);
  EXPECT_EQ(named(data_), c.dataGone);
}

const QString kContinue = QStringLiteral("test-continue");
const QString kCancel = QStringLiteral("test-cancel");
const QString kPurge = QStringLiteral("--purge");

INSTANTIATE_TEST_SUITE_P(
    Choices, BundleUninstallChoiceTest,
    ::testing::Values(
        // name, arguments, button, entries, exit code, folder / entries / data gone
        TCase{"ContinueKeepsTheData", {}, kContinue, TEntries::Ours, 0, true, true, false},
        TCase{"ContinueWithPurge", {kPurge}, kContinue, TEntries::Ours, 0, true, true, true},
        TCase{"CancelRemovesNothing", {kPurge}, kCancel, TEntries::Ours, 2, false, false, false},
        TCase{"AnotherZefosEntriesStay", {}, kContinue, TEntries::Elsewhere, 0, true, false, false}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

// A copy of the script in a folder without the programs removes nothing
// and starts no survey.
TEST_F(BundleUninstallTest, AFolderThatIsNoBundleIsNotRemoved) {
  const QString folder = QFileInfo(root_).path() + QStringLiteral("/文档 folder");
  ASSERT_TRUE(Write(folder + QStringLiteral("/lib/notes.txt"), "mine"));
  ASSERT_TRUE(Copy(kScript, folder + QStringLiteral("/uninstall")));
  WriteData();
  ASSERT_FALSE(HasFatalFailure());

  QProcess& script = RunUninstall(folder + QStringLiteral("/uninstall"), {kPurge});
  EXPECT_EQ(Finish(script), 1);
  EXPECT_TRUE(Exists(folder + QStringLiteral("/lib/notes.txt")));
  EXPECT_TRUE(Exists(folder + QStringLiteral("/uninstall")));
  EXPECT_TRUE(Exists(data_ + QStringLiteral("/follow list.txt")));
  EXPECT_FALSE(Exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/zefo-uninstall.lock")))
      << "a survey was started";
}

// While a client runs, the survey's start only brings it forward and ends:
// no decision, nothing removed, the client left running.
TEST_F(BundleUninstallTest, ARunningClientTakesTheSurveysPlaceAndNothingIsRemoved) {
  LayOutBundle();
  WriteEntries(TEntries::Ours);
  WriteData();
  ASSERT_FALSE(HasFatalFailure());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  test::AddClientSanitizerOptions(env);
  QProcess& client = procs_.Start(test::BinDir() + QStringLiteral("/zefo"), {}, env);
  ASSERT_TRUE(test::TProcesses::WaitForChannel(kClientChannel));

  QProcess& script = RunUninstall(root_ + QStringLiteral("/uninstall"), {});
  EXPECT_EQ(Finish(script), 3) << output_.toStdString();
  ExpectNothingRemoved(false);
  EXPECT_EQ(client.state(), QProcess::Running);
  EXPECT_EQ(Surveys(), 0);
  ASSERT_TRUE(TInstanceChannel(kClientChannel).Send(kMsgQuit, 5000).has_value());
  EXPECT_TRUE(client.waitForFinished(15000));
}

// Every wait is bounded: a survey that never answers, and a user who never
// chooses, are ended after their time; nothing is removed.
TEST_F(BundleUninstallTest, AnUnansweredSurveyIsEndedAfterItsTimeAndNothingIsRemoved) {
  LayOutBundle();
  WriteEntries(TEntries::Ours);
  WriteData();
  ASSERT_FALSE(HasFatalFailure());

  // The real survey, no button pressed: it answers "not decided" until the
  // user's time is up.
  QProcessEnvironment undecided;
  undecided.insert(QStringLiteral("ZEFO_UNINSTALL_DECISION_WAIT"), QStringLiteral("3"));
  QProcess& waiting = RunUninstall(root_ + QStringLiteral("/uninstall"), {kPurge}, undecided);
  ASSERT_TRUE(test::TProcesses::WaitForChannel(kUninstallChannel)) << "no survey started";
  EXPECT_EQ(Finish(waiting), 3) << output_.toStdString();
  ExpectNothingRemoved();

  // A program in the survey's place that never answers a poll.
  const QString pidFile = QFileInfo(root_).path() + QStringLiteral("/silent.pid");
  ASSERT_TRUE(Write(root_ + QStringLiteral("/bin/zefo"),
                    QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(pidFile).toUtf8()));
  QProcessEnvironment silent;
  silent.insert(QStringLiteral("ZEFO_UNINSTALL_ANSWER_WAIT"), QStringLiteral("2"));
  QProcess& unanswered = RunUninstall(root_ + QStringLiteral("/uninstall"), {kPurge}, silent);
  EXPECT_EQ(Finish(unanswered), 3) << output_.toStdString();
  ExpectNothingRemoved();
  QFile pid(pidFile);
  ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the survey's place was not started";
  const pid_t silentPid = pid.readAll().trimmed().toInt();
  ASSERT_GT(silentPid, 0);
  EXPECT_NE(::kill(silentPid, 0), 0) << "the silent survey was left running";
}

}  // namespace
