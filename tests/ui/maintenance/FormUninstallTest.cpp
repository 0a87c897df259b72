// The uninstall survey against the reference service: the reasons' bit
// mask and the suggestion as the service receives them, and the answers the
// uninstaller's poll gets through every state of the survey.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "ServiceFixture.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/maintenance/FormUninstall.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

// Login name stored in each test's settings file; SentSurvey expects it back in the request's
// username header, so the form has to read it from the settings it was given.
const QString kUser = QStringLiteral("zefo_uninstall_user");

// Each test gets a fresh form over a private settings file. Its two callbacks are recorded in
// steps, so tests can check what ended and in which order.
class FormUninstallTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    // Shrinks the form's delays for every test; a test that needs the real waits sets 1.0 itself,
    // and TearDown puts 1.0 back.
    SetDelayScaleForTesting(0.01);
    // A settings file of the test's own: what one test stores never holds
    // for the tests after it in the process.
    ini = std::make_unique<TIniHelper>(test::MakeTempDir(QStringLiteral("ini")) +
                                       QStringLiteral("/config.ini"));
    // Stored before the form is built, so the name is already there when the form sends.
    TUserInfo(*ini).SetLoginName(kUser);
    form = std::make_unique<TUninstallForm>(*ini);
    // Records the callback's turn in steps, and how many survey requests the service had seen at
    // the moment the clients were ended; sentBeforeEnd stays -1 if this never runs.
    form->EndClients = [this] {
      steps << QStringLiteral("end clients");
      sentBeforeEnd = RequestsTo(QStringLiteral("/behavior")).size();
    };
    form->OnEnd = [this] { steps << QStringLiteral("end process"); };
    form->show();
  }
  void TearDown() override {
    // The form is destroyed before the delay factor goes back to 1.0 and before the service
    // fixture is torn down.
    form.reset();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  // A left click a few pixels inside the widget's top-left corner, which lands on the buttons and
  // check boxes used here.
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

  // The survey's one request, once the service has it; its form fields.
  QMap<QString, QString> SentSurvey() {
    // Waits until at least one request reached /behavior, then insists on exactly one: a second
    // one would be a repeated send.
    EXPECT_TRUE(test::WaitFor([&] { return !RequestsTo(QStringLiteral("/behavior")).isEmpty(); }));
    const auto requests = RequestsTo(QStringLiteral("/behavior"));
    EXPECT_EQ(requests.size(), 1);
    QMap<QString, QString> fields;
    // With nothing received the expectations above have already failed; the empty map keeps
    // first() from being called on an empty list.
    if (requests.isEmpty()) return fields;
    EXPECT_EQ(requests.first().verdict, QStringLiteral("ok"));
    EXPECT_EQ(requests.first().Header(QStringLiteral("username")), kUser);
    // Splits the urlencoded body on '&' and each pair at its first '=', so an '=' inside a value
    // stays in it. Values are percent-decoded, so a suggestion with '&', '%' or '=' comes back
    // whole only if the form encoded it.
    for (const QByteArray& pair : requests.first().body.split('&')) {
      const qsizetype eq = pair.indexOf('=');
      fields.insert(QString::fromUtf8(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return fields;
  }

  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TUninstallForm> form;
  QStringList steps;
  // -1 until EndClients has run.
  qsizetype sentBeforeEnd = -1;
};

// The dialog as first shown: frame buttons, four unticked reasons, the suggestion box holding its
// prompt, and the closing timer idle.
TEST_F(FormUninstallTest, ShowsTheSurveyOnTheDialogFrame) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("卸载Zefo"));
  EXPECT_EQ(form->size(), QSize(455, 361));
  EXPECT_FALSE(form->FButtonMin->isVisible());
  EXPECT_FALSE(form->FButtonMax->isVisible());
  EXPECT_TRUE(form->FButtonClose->isVisible());
  EXPECT_FALSE(form->Icon()->Picture().isNull());
  EXPECT_EQ(form->Label1->text(), QStringLiteral("请告诉我们您要卸载Zefo的原因，我们将用心聆听您的声音！"));
  const QStringList reasons = {QStringLiteral("没找到我想关注的资源"), QStringLiteral("更新的不够及时"),
                               QStringLiteral("资源链接不对"), QStringLiteral("其他")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(form->FCBArray[static_cast<size_t>(i)]->Text(), reasons[i]);
    EXPECT_FALSE(form->FCBArray[static_cast<size_t>(i)]->Checked());
  }
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("您的建议："));
  EXPECT_EQ(form->ImageButton3->Text(), QStringLiteral("继续卸载"));
  EXPECT_EQ(form->ImageButton4->Text(), QStringLiteral("取消"));
  EXPECT_FALSE(form->TimerClose->isActive());
  // Compared with DelayMs rather than a fixed number, so the check follows the delay scale set in
  // SetUp.
  EXPECT_EQ(form->TimerClose->interval(), DelayMs(TDelay::UninstallReclose));
}

// Position i of FCBArray contributes bit i to the behavior value. Ticking 0 and 2 gives 1 + 4 = 5,
// all four give 15, and clicking 1 twice unticks it, leaving only 3 ticked for 8.
TEST_F(FormUninstallTest, TheTickedReasonsAndTheWholeSuggestionReachTheService) {
  struct TCase {
    const char* name;
    QList<int> ticked;  // positions in FCBArray
    QString typed;      // added to the suggestion box
    int behavior;
  };
  const QList<TCase> cases = {
      {"none", {}, QString(), 0},
      {"first and third", {0, 2}, QStringLiteral("希望多一些美剧"), 5},
      {"all", {0, 1, 2, 3}, QStringLiteral(" & 100% = ok"), 15},
      {"ticked twice is unticked", {1, 1, 3}, QString(), 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, so no ticks or text carry over. EndClients is emptied so this case
    // adds nothing to steps.
    form = std::make_unique<TUninstallForm>(*ini);
    form->EndClients = [] {};
    form->show();
    // Clears the service's log so SentSurvey sees only this case's request.
    ASSERT_TRUE(Service()->ClearRequests());
    for (int i : c.ticked) Click(form->FCBArray[static_cast<size_t>(i)]);
    // The typed text goes after the prompt already in the box, so the result field must carry
    // prompt and text together.
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(c.typed);
    // ResCode is read from the ticks before sending; the sent behavior field must equal it.
    EXPECT_EQ(form->ResCode(), c.behavior);
    Click(form->ImageButton3);
    const QMap<QString, QString> fields = SentSurvey();
    EXPECT_EQ(fields.value(QStringLiteral("code")), QStringLiteral("10"));
    EXPECT_EQ(fields.value(QStringLiteral("behavior")), QString::number(c.behavior));
    EXPECT_EQ(fields.value(QStringLiteral("result")), QStringLiteral("您的建议：") + c.typed);
    // The sending thread has to be gone before the next case replaces the form.
    ASSERT_TRUE(test::WaitForThreadsGone());
  }
}

TEST_F(FormUninstallTest, AnAcceptedSurveyAnswersOneAndEndsTheProcess) {
  // "-1" is the poll's answer while nothing is decided.
  EXPECT_EQ(form->Answer(), QStringLiteral("-1"));
  // The reply is held back, so the poll in between sees the survey sent
  // but not yet accepted.
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/behavior"), test::Delayed(300, 1)));
  Click(form->ImageButton3);
  // The click ends the clients at once, before any reply has come.
  EXPECT_EQ(steps, QStringList{QStringLiteral("end clients")});
  EXPECT_EQ(sentBeforeEnd, 0) << "the clients are ended before the survey is sent";
  EXPECT_EQ(form->Answer(), QStringLiteral("-1"));
  // Stated turns true once the service's delayed reply has been accepted.
  ASSERT_TRUE(test::WaitFor([&] { return form->Stated(); }));
  EXPECT_EQ(RequestsTo(QStringLiteral("/behavior")).size(), 1);
  EXPECT_TRUE(form->isVisible()) << "the survey stays open after the click";
  EXPECT_EQ(steps, QStringList{QStringLiteral("end clients")}) << "nothing ends before the poll";
  // Only this poll, after acceptance, answers "1" and calls OnEnd; until now steps held just the
  // first entry.
  EXPECT_EQ(form->Answer(), QStringLiteral("1"));
  EXPECT_EQ(steps, (QStringList{QStringLiteral("end clients"), QStringLiteral("end process")}));
}

TEST_F(FormUninstallTest, AReplyTheServiceDidNotAcceptLeavesTheSurveyUndecidedWhileItWaits) {
  // The whole wait for the service (10 s): it does not run out here.
  SetDelayScaleForTesting(1.0);
  const QList<QPair<const char*, test::TFailure>> replies = {
      {"not JSON", test::BodyReply("not json")},
      {"HTTP 500", test::StatusReply(500)},
      {"code 0", test::BodyReply(R"({"code":0,"message":"no"})")},
      {"code as text", test::BodyReply(R"({"code":"1"})")},
      {"an array", test::BodyReply("[1]")},
  };
  // The same form is clicked again in each case. With the full wait the survey is still pending
  // after the bad reply, so Answer stays "-1" rather than the timed-out "1".
  for (const auto& [name, reply] : replies) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Service()->ClearRequests());
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/behavior"), reply));
    Click(form->ImageButton3);
    ASSERT_TRUE(test::WaitFor([&] { return RequestsTo(QStringLiteral("/behavior")).size() == 1; }));
    ASSERT_TRUE(test::WaitForThreadsGone());
    // A short pump lets any handling of the reply run before the state is read.
    test::PumpFor(20);
    EXPECT_FALSE(form->Stated());
    EXPECT_EQ(form->Answer(), QStringLiteral("-1"));
  }
  EXPECT_FALSE(steps.contains(QStringLiteral("end process")));
}

// A service that cannot be reached, is slow or refuses holds the uninstall
// up only for the bounded wait; then it goes on and the answer is 1.
TEST_F(FormUninstallTest, WithoutTheServicesAcceptanceTheUninstallGoesOnAfterTheWait) {
  const QList<QPair<const char*, test::TFailure>> replies = {
      {"HTTP 500", test::StatusReply(500)},
      {"connection closed", test::Fault("close")},
      {"code 0", test::BodyReply(R"({"code":0,"message":"no"})")},
      {"held back past the wait", test::Delayed(1500, 1)},
  };
  for (const auto& [name, reply] : replies) {
    SCOPED_TRACE(name);
    // A fresh form per case, with OnEnd recorded again, so each case has to end the process
    // exactly once.
    form = std::make_unique<TUninstallForm>(*ini);
    form->EndClients = [] {};
    form->OnEnd = [this] { steps << QStringLiteral("end process"); };
    form->show();
    steps.clear();
    ASSERT_TRUE(Service()->ClearRequests());
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/behavior"), reply));
    Click(form->ImageButton3);
    // Right after the click the wait has only begun.
    EXPECT_EQ(form->Answer(), QStringLiteral("-1")) << "the service gets its time";
    EXPECT_EQ(form->TimerStatWait->interval(), DelayMs(TDelay::UninstallStatWait));
    // Polls WaitOver for up to 5 s; with the delay scale from SetUp the wait itself is much
    // shorter.
    ASSERT_TRUE(test::WaitFor([&] { return form->WaitOver(); }, 5000));
    EXPECT_FALSE(form->Stated());
    EXPECT_EQ(form->Answer(), QStringLiteral("1"));
    EXPECT_EQ(steps, QStringList{QStringLiteral("end process")});
    ASSERT_TRUE(test::WaitForThreadsGone());
  }
}

// The answer is the user's last choice: brought back after "取消" (a second
// start asks for it) the survey stays up until closed again, and
// "继续卸载" is then answered as such.
TEST_F(FormUninstallTest, BroughtBackAfterACancelTheSurveyAnswersTheNewChoice) {
  // 取消 answers "0".
  Click(form->ImageButton4);
  ASSERT_EQ(form->Answer(), QStringLiteral("0"));
  form->BringBack();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->TimerClose->isActive());
  // Three intervals of the closing timer pass; BringBack left the timer stopped, so the form stays
  // up.
  test::PumpFor(3 * form->TimerClose->interval());
  EXPECT_TRUE(form->isVisible()) << "not hidden again by the closing timer";
  EXPECT_EQ(form->Answer(), QStringLiteral("0")) << "showing it again is no choice";

  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/behavior"), test::Delayed(300, 1)));
  Click(form->ImageButton3);
  // Continuing clears the cancelled state left by the first 取消.
  EXPECT_FALSE(form->Canceled());
  EXPECT_EQ(form->Answer(), QStringLiteral("-1"));
  ASSERT_TRUE(test::WaitFor([&] { return form->Stated(); }));
  EXPECT_EQ(form->Answer(), QStringLiteral("1"));
  EXPECT_TRUE(steps.contains(QStringLiteral("end process")));

  // Closed after that, cancelled again; continued again, accepted at once.
  steps.clear();
  // Closing counts as a cancel, even after the survey was accepted.
  form->close();
  EXPECT_EQ(form->Answer(), QStringLiteral("0"));
  form->BringBack();
  Click(form->ImageButton3);
  // Answered "1" straight after the click, with no wait for a new reply.
  EXPECT_EQ(form->Answer(), QStringLiteral("1"));
  ASSERT_TRUE(test::WaitForThreadsGone());
}

// Three ways of closing, each on a fresh form: the cancel button, the frame's close button and a
// plain close().
TEST_F(FormUninstallTest, CancellingOrClosingHidesTheSurveyAndAnswersZeroFromThenOn) {
  struct TCase {
    const char* name;
    std::function<void(TUninstallForm&)> close;
  };
  const QList<TCase> cases = {
      {"取消", [](TUninstallForm& f) { Click(f.ImageButton4); }},
      {"the frame's close button", [](TUninstallForm& f) { Click(f.FButtonClose); }},
      {"closed by the system", [](TUninstallForm& f) { f.close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<TUninstallForm>(*ini);
    form->show();
    // The QPointer turns null if the form is deleted, so the checks below show the timer only
    // hides it.
    const QPointer<TUninstallForm> alive(form.get());
    c.close(*form);
    EXPECT_TRUE(form->Canceled());
    EXPECT_FALSE(form->isVisible());
    // The closing timer runs from the moment the form is cancelled.
    EXPECT_TRUE(form->TimerClose->isActive());
    EXPECT_EQ(form->Answer(), QStringLiteral("0"));
    // The timer closes it again and again: shown once more, it is hidden
    // at the next tick, and stays alive.
    form->show();
    EXPECT_TRUE(test::WaitFor([&] { return !form->isVisible(); }, 5000));
    // Three more ticks pass with the form hidden and still alive.
    ASSERT_TRUE(test::WaitForTicks(form->TimerClose, 3));
    EXPECT_TRUE(alive);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Answer(), QStringLiteral("0"));
  }
}

// Acceptance does not fix the answer: a later close answers "0" and OnEnd is not called.
TEST_F(FormUninstallTest, ClosingAfterTheSurveyWasAcceptedStillCountsAsCancelled) {
  Click(form->ImageButton3);
  ASSERT_TRUE(test::WaitFor([&] { return form->Stated(); }));
  form->close();
  EXPECT_EQ(form->Answer(), QStringLiteral("0"));
  EXPECT_FALSE(steps.contains(QStringLiteral("end process")));
}

}  // namespace
}  // namespace zefo
