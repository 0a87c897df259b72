// The uninstall flow with real processes: the reference service, the client
// ("zefo"), the survey ("zefo -uninstall", or the test client's where a test
// presses its buttons) and the uninstaller's poll ("zefo-uninstall-probe"),
// each with the test's own XDG folders.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <functional>
#include <memory>

#include "Processes.h"
#include "RefService.h"
#include "SuiteService.h"
#include "TestEnv.h"
#include "WebEngineSanitizer.h"
#include "platform/InstanceChannel.h"

using namespace zefo;

namespace {

// What one run of the uninstall probe printed, one entry per output line, and how it ended;
// exitCode stays -1 only if it is never filled in.
struct TProbeResult {
  QStringList lines;
  int exitCode = -1;
};

class UninstallFlowTest : public test::SuiteServiceTest {
 protected:
  void SetUp() override {
    // The service is shared by the whole suite; its recorded requests are cleared so Surveys()
    // sees only this test's.
    ASSERT_TRUE(Service() && Service()->Ok()) << "reference service did not start";
    ASSERT_TRUE(Service()->ClearRequests());
    test::UseFreshXdgFolders();
    runtime_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
  }
  QProcess& Start(const QString& program, const QStringList& args, const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen, so the processes need no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Signed requests carry the local time read as UTC, as the service expects.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    test::AddClientSanitizerOptions(env);
    // Inserted last so that a test's own variables (ZEFO_DELAY_SCALE, ZEFO_SERVICE_URL) replace
    // any of the same name set above.
    env.insert(extra);
    // The probe's standard output stays in the process so Probe can read its answers; the other
    // programs forward both channels to the test's.
    return procs_.Start(test::BinDir() + QLatin1Char('/') + program, args, env,
                        program == QLatin1String("zefo-uninstall-probe") ? QProcess::ForwardedErrorChannel
                                                                         : QProcess::ForwardedChannels);
  }
  QProcess& StartClient() { return Start(QStringLiteral("zefo"), {}); }
  QProcess& StartSurvey() { return Start(QStringLiteral("zefo"), {QStringLiteral("-uninstall")}); }
  // The survey whose buttons the test presses.
  QProcess& StartTestSurvey(const QProcessEnvironment& extra = {}) {
    return Start(QStringLiteral("zefo-test-client"), {QStringLiteral("-uninstall")}, extra);
  }
  static bool WaitForSocket(const QString& channel) { return test::TProcesses::WaitForChannel(channel); }
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    // The condition is checked before the timeout, so one that already holds returns at once;
    // otherwise it is retried every 20 ms for up to timeoutMs.
    while (!done()) {
      if (t.elapsed() > timeoutMs) return false;
      QThread::msleep(20);
    }
    return true;
  }
  // The survey's window is on screen.
  static bool SurveyShown() {
    const std::optional<QString> state = Tell(kUninstallChannel, QStringLiteral("test-state"));
    // No answer (no survey listening, or a timeout) counts as not shown.
    if (!state) return false;
    for (const QJsonValue w : QJsonDocument::fromJson(state->toUtf8()).object().value("windows").toArray())
      if (w.toObject().value("name").toString() == QLatin1String("UninstallForm")) return true;
    return false;
  }

  TProbeResult Probe(const QStringList& args) {
    QProcess& p = Start(QStringLiteral("zefo-uninstall-probe"), args);
    TProbeResult result;
    // Up to 30 s for all its polls; the output and exit code are read even if it did not finish.
    EXPECT_TRUE(p.waitForFinished(30000));
    result.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.exitCode = p.exitCode();
    return result;
  }

  // The survey statistics the service received.
  QList<test::TRecordedRequest> Surveys() {
    QList<test::TRecordedRequest> found;
    for (const test::TRecordedRequest& r : Service()->Requests())
      if (r.path == QLatin1String("/behavior") && r.body.contains("code=10&")) found << r;
    return found;
  }

  static std::optional<QString> Tell(const QString& channel, const QString& message) {
    return TInstanceChannel(channel).Send(message, 5000);
  }

  QString runtime_;
  test::TProcesses procs_;
};

TEST_F(UninstallFlowTest, TheSurveyStartsOnlyWithoutAClientAndThenLetsAClientRun) {
  QProcess& client = StartClient();
  ASSERT_TRUE(WaitForSocket(kClientChannel));
  // While the client runs, the survey start only asks it to show itself.
  QProcess& early = StartSurvey();
  // With a client running, this survey start must end at once with 0 and must not open the
  // uninstall channel.
  ASSERT_TRUE(early.waitForFinished(10000));
  EXPECT_EQ(early.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(early.exitCode(), 0);
  EXPECT_EQ(client.state(), QProcess::Running);
  EXPECT_FALSE(QFileInfo::exists(runtime_ + QStringLiteral("/zefo-uninstall.sock")));

  // The client is asked to quit so that the next survey start finds no client and stays.
  ASSERT_TRUE(Tell(kClientChannel, kMsgQuit).has_value());
  ASSERT_TRUE(client.waitForFinished(15000));

  QProcess& survey = StartSurvey();
  ASSERT_TRUE(WaitForSocket(kUninstallChannel));
  // The survey holds no client lock: a client starts beside it and stays.
  QProcess& second = StartClient();
  ASSERT_TRUE(WaitForSocket(kClientChannel));
  // Still running after half a second means this client did not give way to the survey.
  EXPECT_FALSE(second.waitForFinished(500));
  EXPECT_EQ(second.state(), QProcess::Running);
  EXPECT_EQ(survey.state(), QProcess::Running);

  const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("1")});
  // While a client runs and no choice was made, one poll reads "-1" and the probe exits with 1; no
  // survey has been sent.
  EXPECT_EQ(probe.lines, QStringList{QStringLiteral("-1")});
  EXPECT_EQ(probe.exitCode, 1);
  EXPECT_TRUE(Surveys().isEmpty());
}

TEST_F(UninstallFlowTest, WithoutASurveyTheProbeFindsNone) {
  const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("2"),
                                    QStringLiteral("--interval-ms"), QStringLiteral("10")});
  // With nobody on the uninstall channel each poll prints "none", and the probe exits with 1.
  EXPECT_EQ(probe.lines, (QStringList{QStringLiteral("none"), QStringLiteral("none")}));
  EXPECT_EQ(probe.exitCode, 1);
}

TEST_F(UninstallFlowTest, ContinuingEndsTheClientSendsTheSurveyAndEndsOnTheAcceptedPoll) {
  QProcess& survey = StartTestSurvey();
  ASSERT_TRUE(WaitForSocket(kUninstallChannel));
  QProcess& client = StartClient();
  ASSERT_TRUE(WaitForSocket(kClientChannel));

  // Presses the test survey's continue button, which must end the running client and send the
  // survey.
  ASSERT_TRUE(Tell(kUninstallChannel, QStringLiteral("test-continue")).has_value());
  EXPECT_TRUE(client.waitForFinished(15000)) << "the running client was not ended";
  QElapsedTimer t;
  t.start();
  while (Surveys().isEmpty() && t.elapsed() < 15000) QThread::msleep(50);
  const QList<test::TRecordedRequest> surveys = Surveys();
  ASSERT_EQ(surveys.size(), 1);
  EXPECT_EQ(surveys.first().verdict, QStringLiteral("ok"));
  EXPECT_TRUE(surveys.first().body.contains("&behavior=0&")) << surveys.first().body.toStdString();

  // Up to 100 polls 100 ms apart, about 10 s: every answer before the last must be "-1", the last
  // "1", and the probe must then exit with 0.
  const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("100"),
                                    QStringLiteral("--interval-ms"), QStringLiteral("100")});
  ASSERT_FALSE(probe.lines.isEmpty());
  EXPECT_EQ(probe.lines.last(), QStringLiteral("1"));
  for (qsizetype i = 0; i + 1 < probe.lines.size(); ++i) EXPECT_EQ(probe.lines[i], QStringLiteral("-1"));
  EXPECT_EQ(probe.exitCode, 0);
  ASSERT_TRUE(survey.waitForFinished(15000)) << "the survey did not end after answering 1";
  EXPECT_EQ(survey.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(survey.exitCode(), 0);
}

TEST_F(UninstallFlowTest, CancellingAnswersZeroAndTheHiddenSurveyKeepsAnswering) {
  QProcess& survey = StartTestSurvey();
  ASSERT_TRUE(WaitForSocket(kUninstallChannel));
  // Presses the survey's cancel button.
  ASSERT_TRUE(Tell(kUninstallChannel, QStringLiteral("test-cancel")).has_value());

  // Twice, to show the answer stays "0" (exit 2) on later polls and the hidden survey keeps
  // running and sends nothing.
  for (int round = 0; round < 2; ++round) {
    const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("1")});
    EXPECT_EQ(probe.lines, QStringList{QStringLiteral("0")});
    EXPECT_EQ(probe.exitCode, 2);
  }
  EXPECT_EQ(survey.state(), QProcess::Running);
  EXPECT_TRUE(Surveys().isEmpty());
}

// Brought back by a second start after "取消", the survey stays on screen
// (its closing timer no longer hides it) and answers the user's new choice.
TEST_F(UninstallFlowTest, ASurveyBroughtBackAfterACancelAnswersTheNewChoice) {
  QProcessEnvironment fast;
  fast.insert(QStringLiteral("ZEFO_DELAY_SCALE"), QStringLiteral("0.05"));  // hidden again every 50 ms
  QProcess& survey = StartTestSurvey(fast);
  ASSERT_TRUE(WaitForSocket(kUninstallChannel));
  ASSERT_TRUE(WaitFor(SurveyShown));
  ASSERT_TRUE(Tell(kUninstallChannel, QStringLiteral("test-cancel")).has_value());
  // After the cancel, the scaled closing timer hides the survey.
  ASSERT_TRUE(WaitFor([] { return !SurveyShown(); }));
  EXPECT_EQ(Probe({QStringLiteral("--count"), QStringLiteral("1")}).lines, QStringList{QStringLiteral("0")});

  // This second survey start finds the hidden one listening, so it ends with 0 and asks that one
  // to show again.
  QProcess& again = StartSurvey();
  ASSERT_TRUE(again.waitForFinished(10000));
  EXPECT_EQ(again.exitCode(), 0);
  ASSERT_TRUE(WaitFor(SurveyShown)) << "the second start did not bring the survey back";
  // Ten ticks of the closing timer later it is still there.
  QThread::msleep(500);
  EXPECT_TRUE(SurveyShown()) << "hidden again by its timer";
  // Bringing it back leaves the answer at "0"; only the continue below changes it.
  EXPECT_EQ(Probe({QStringLiteral("--count"), QStringLiteral("1")}).lines, QStringList{QStringLiteral("0")})
      << "showing it again is no new choice";

  ASSERT_TRUE(Tell(kUninstallChannel, QStringLiteral("test-continue")).has_value());
  const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("100"),
                                    QStringLiteral("--interval-ms"), QStringLiteral("100")});
  ASSERT_FALSE(probe.lines.isEmpty());
  EXPECT_EQ(probe.lines.last(), QStringLiteral("1")) << probe.lines.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(probe.exitCode, 0);
  ASSERT_TRUE(survey.waitForFinished(15000)) << "the survey did not end after answering 1";
  EXPECT_EQ(survey.exitCode(), 0);
  // Exactly one survey reached the service across the cancel, the return and the continue.
  EXPECT_EQ(Surveys().size(), 1);
}

// With the service out of reach the survey cannot be sent; once the running
// client has been ended the uninstall is held up only for a bounded wait,
// then the answer is 1 and the survey ends.
TEST_F(UninstallFlowTest, AnUnreachableServiceHoldsTheUninstallUpOnlyForABoundedWait) {
  QProcessEnvironment away;
  // Nothing listens on the discard port of the loopback.
  away.insert(QStringLiteral("ZEFO_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
  // Scales the survey's wait for the service down to about half a second.
  away.insert(QStringLiteral("ZEFO_DELAY_SCALE"), QStringLiteral("0.05"));  // a wait of half a second
  QProcess& survey = StartTestSurvey(away);
  ASSERT_TRUE(WaitForSocket(kUninstallChannel));
  QProcess& client = StartClient();
  ASSERT_TRUE(WaitForSocket(kClientChannel));

  ASSERT_TRUE(Tell(kUninstallChannel, QStringLiteral("test-continue")).has_value());
  EXPECT_TRUE(client.waitForFinished(15000)) << "the running client was not ended";
  const TProbeResult probe = Probe({QStringLiteral("--count"), QStringLiteral("100"),
                                    QStringLiteral("--interval-ms"), QStringLiteral("100")});
  ASSERT_FALSE(probe.lines.isEmpty());
  EXPECT_EQ(probe.lines.last(), QStringLiteral("1")) << probe.lines.join(QLatin1Char(' ')).toStdString();
  // Until the bounded wait has passed the polls read "-1"; then "1" ends the probe with 0 and the
  // survey ends.
  for (qsizetype i = 0; i + 1 < probe.lines.size(); ++i) EXPECT_EQ(probe.lines[i], QStringLiteral("-1"));
  EXPECT_EQ(probe.exitCode, 0);
  ASSERT_TRUE(survey.waitForFinished(15000)) << "the survey did not end after answering 1";
  EXPECT_EQ(survey.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(survey.exitCode(), 0);
  // Nothing reached the reference service, since the survey's requests went to the unreachable
  // address.
  EXPECT_TRUE(Surveys().isEmpty());
}

}  // namespace
