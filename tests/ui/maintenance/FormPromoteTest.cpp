// The close prompt: its five answers, and what the main window's close
// button stores for each on a temporary config.ini.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "IniFileTest.h"
#include "shell/Config.h"
#include "shell/IniHelper.h"
#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/FormPromote.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"

namespace zefo {
namespace {

// Tests the close prompt and the close-button decision built on it. AnswerNextPrompt queues a
// zero-delay timer on the parent. That timer fires only once the prompt's modal loop is running,
// finds the prompt among the parent's children, sets its Remember box and answers it in one of the
// four TDo ways. The tests check the code that ShowClosePrompt or Exec returns and that the prompt
// is gone afterwards. Through CloseButtonAction with a counting prompt, they also check which
// CloseToTray value reaches a fresh config.ini and whether the next run asks again.
enum class TDo { Exit, Hide, Frame, WindowManager };

// Answers the prompt that the parent opens next, once its modal loop runs.
void AnswerNextPrompt(QWidget& parent, TDo what, bool remember, bool* seen = nullptr) {
  // The lambda runs on the next turn of the event loop, which is the prompt's modal loop, so the
  // prompt is already open. Tying the timer to parent drops it if parent is destroyed first.
  QTimer::singleShot(0, &parent, [&parent, what, remember, seen] {
    auto* f = parent.findChild<TPromoteForm*>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    EXPECT_TRUE(f->isModal());
    if (seen) *seen = true;
    // Clicks only when the state differs, so remember=true ticks an unticked box and
    // remember=false leaves it unticked.
    if (f->Remember->Checked() != remember) QTest::mouseClick(f->Remember, Qt::LeftButton, {}, QPoint(5, 5));
    switch (what) {
      case TDo::Exit:
        QTest::mouseClick(f->ImageButton1, Qt::LeftButton);
        break;
      case TDo::Hide:
        QTest::mouseClick(f->ImageButton2, Qt::LeftButton);
        break;
      case TDo::Frame:
        QTest::mouseClick(f->FButtonClose, Qt::LeftButton);
        break;
      case TDo::WindowManager:
        // Closing from code stands for the window manager, as opposed to the frame's own close
        // button.
        f->close();
        break;
    }
  });
}

class FormPromoteTest : public test::IniFileTest {
 protected:
  void SetUp() override {
    test::IniFileTest::SetUp();
    // A fixed geometry gives the centring test a known frame centre.
    main.setGeometry(200, 150, 300, 600);
    main.show();
  }
  QWidget main;
};

TEST_F(FormPromoteTest, AsksWithRememberUntickedCentredOverItsParent) {
  TPromoteForm f(&main);
  EXPECT_EQ(f.size(), QSize(340, 167));
  EXPECT_TRUE(f.isWindow());
  EXPECT_EQ(f.Label1->text(), QStringLiteral("请选择点击关闭的行为："));
  EXPECT_EQ(f.Remember->Text(), QStringLiteral("下次不再询问"));
  EXPECT_FALSE(f.Remember->Checked());
  EXPECT_EQ(f.ImageButton1->Text(), QStringLiteral("退出"));
  EXPECT_EQ(f.ImageButton2->Text(), QStringLiteral("最小化"));
  EXPECT_FALSE(f.FButtonMin->isVisibleTo(&f));
  EXPECT_FALSE(f.FButtonMax->isVisibleTo(&f));
  EXPECT_TRUE(f.FButtonClose->isVisibleTo(&f));
  QPoint centre;
  QTimer::singleShot(0, &f, [&] {
    centre = f.geometry().center();
    f.close();
  });
  // Closed without any answer, the prompt returns cprCancel.
  EXPECT_EQ(f.Exec(), cprCancel);
  EXPECT_FALSE(f.isVisible());
  // The prompt's centre must lie within 2 pixels, in Manhattan distance, of the parent frame's
  // centre.
  EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 2);
}

TEST_F(FormPromoteTest, AnAnswerWithTheBoxUntouchedIsNotRemembered) {
  for (TDo what : {TDo::Exit, TDo::Hide}) {
    // Remember is never clicked here, so each answer comes back in its non-remembering form.
    QTimer::singleShot(0, &main, [this, what] {
      auto* f = main.findChild<TPromoteForm*>();
      ASSERT_NE(f, nullptr);
      QTest::mouseClick(what == TDo::Exit ? f->ImageButton1 : f->ImageButton2, Qt::LeftButton);
    });
    EXPECT_EQ(ShowClosePrompt(&main), what == TDo::Exit ? cprExit : cprHide);
  }
}

TEST_F(FormPromoteTest, GivesOneOfFiveAnswers) {
  const struct {
    TDo what;
    bool remember;
    int answer;
  } cases[] = {{TDo::Exit, true, cprExitRemember},   {TDo::Exit, false, cprExit},
               {TDo::Hide, true, cprHideRemember},   {TDo::Hide, false, cprHide},
               {TDo::Frame, true, cprCancel},        {TDo::Frame, false, cprCancel},
               {TDo::WindowManager, true, cprCancel}};
  // Every case makes a new prompt through ShowClosePrompt. Both the frame close and the
  // window-manager close give cprCancel, whatever the box says.
  for (const auto& c : cases) {
    bool seen = false;
    AnswerNextPrompt(main, c.what, c.remember, &seen);
    EXPECT_EQ(ShowClosePrompt(&main), c.answer) << int(c.what) << c.remember;
    EXPECT_TRUE(seen);
    // Each prompt is gone once answered; the next starts unticked again.
    EXPECT_EQ(main.findChild<TPromoteForm*>(), nullptr);
  }
}

TEST_F(FormPromoteTest, AnAnswerAfterAnExitAnswerIsNotTakenForIt) {
  // One form asked twice: the second closing by the frame is a cancel.
  TPromoteForm f(&main);
  // First use of the form: answering Exit returns cprExit. The frame close that follows on the
  // same form must not reuse it.
  QTimer::singleShot(0, &f, [&] { QTest::mouseClick(f.ImageButton1, Qt::LeftButton); });
  EXPECT_EQ(f.Exec(), cprExit);
  EXPECT_EQ(f.Result(), cprExit);
  QTimer::singleShot(0, &f, [&] { f.close(); });
  EXPECT_EQ(f.Exec(), cprCancel);
}

TEST_F(FormPromoteTest, TheCloseButtonStoresWhatTheUserWantsRemembered) {
  const struct {
    TDo what;
    bool remember;
    TCloseAction action;
    const char* stored;  // "CloseToTray" afterwards
    TCloseAction next;   // the close button after it, with no prompt shown
  } cases[] = {
      {TDo::Hide, true, TCloseAction::Hide, "1", TCloseAction::Hide},
      {TDo::Exit, true, TCloseAction::Exit, "0", TCloseAction::Exit},
      {TDo::Hide, false, TCloseAction::Hide, "", TCloseAction::Nothing},
      {TDo::Exit, false, TCloseAction::Exit, "", TCloseAction::Nothing},
      {TDo::Frame, true, TCloseAction::Nothing, "", TCloseAction::Nothing},
  };
  for (const auto& c : cases) {
    // Each case starts without config.ini, so stored shows only what this answer wrote.
    QFile::remove(path_);
    TIniHelper ini(path_);
    TConfig cfg(ini);
    int asked = 0;
    // Counts how often CloseButtonAction asks, checked after each run.
    const auto prompt = [&] {
      ++asked;
      return ShowClosePrompt(&main);
    };
    AnswerNextPrompt(main, c.what, c.remember);
    EXPECT_EQ(CloseButtonAction(cfg, prompt), c.action) << int(c.what) << c.remember;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("CloseToTray"), QString()),
              QString::fromUtf8(c.stored))
        << int(c.what) << c.remember;
    // The next run: a remembered answer decides alone; otherwise it asks
    // again (here cancelled).
    TConfig nextRun(ini);
    // An empty stored value means nothing was remembered. A second TConfig on the same file must
    // then ask again; the frame close answers it here, giving Nothing and a count of 2.
    const bool asksAgain = *c.stored == 0;
    if (asksAgain) AnswerNextPrompt(main, TDo::Frame, true);
    EXPECT_EQ(CloseButtonAction(nextRun, prompt), c.next) << int(c.what) << c.remember;
    EXPECT_EQ(asked, asksAgain ? 2 : 1) << int(c.what) << c.remember;
  }
}

}  // namespace
}  // namespace zefo
