// Edge docking and the window frame, on a real borderless window of the
// offscreen platform. Ticks are driven by calling the timer slots (with the
// delays scaled far up so the timers never fire on their own), except where
// a test checks that the timers themselves do the work.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>
#include <vector>

#include "TestEnv.h"
#include "shell/Config.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "ui/main/EdgeDock.h"

using namespace zefo;

namespace {

// The panel is 292 by 631 at x 100. With these numbers the fold ticks of 80 pixels reach -640
// after eight steps, and the strip sits at 2 - 631 = -629, the values the fold and unfold tests
// list.
constexpr int kWidth = 292;
constexpr int kHeight = 631;
constexpr int kLeft = 100;
// A point of the window's bare background (no child covers it).
const QPoint kBackground(150, 140);

// Builds a mouse event that carries both the target-local point, mapped from the screen point, and
// the screen point. It delivers the event with sendEvent, so the dock's handlers have run before
// the call returns and a test can assert right after it. button is the button that changed;
// buttons is the set held after the event, which is why a drag move has NoButton changed but
// LeftButton held.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void Press(QWidget* target, const QPoint& global) {
  SendMouse(target, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
}
// A move with the left button still held, as during a drag.
void DragTo(QWidget* target, const QPoint& global) {
  SendMouse(target, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}
void Release(QWidget* target, const QPoint& global) {
  SendMouse(target, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}
// A move with no button held, as when the pointer passes over; the dock reads these as pointer
// reports, such as a strip hover or the end of a platform move loop.
void Hover(QWidget* target, const QPoint& global) {
  SendMouse(target, QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
}
// A press, and a pull beyond the drag distance: a drag begins.
void PressAndPull(QWidget* target, const QPoint& global) {
  Press(target, global);
  // Pulls straight up by 20 pixels, so the horizontal position is untouched.
  DragTo(target, global + QPoint(0, -20));
}

// Pumps events in slices of up to 5 ms until the condition holds or the deadline passes. It does
// not fail on timeout, so callers assert the condition afterwards. It is needed where real timers
// or the platform's window activation must run.
void ProcessUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Each test starts with a fresh borderless window whose timers are slowed a thousandfold, so a
// test advances the dock only by calling its timer slots.
class EdgeDockTest : public ::testing::Test {
 public:
  void SetUp() override { MakeWindow(1000.0); }
  // The dock is a child of the window, so the raw pointer is cleared first and the window's
  // destruction frees the dock. The delay scale goes back to 1 so it does not carry into later
  // tests.
  void TearDown() override {
    dock_ = nullptr;
    window_.reset();
    SetDelayScaleForTesting(1.0);
  }

  // scale 1000: the 20 ms ticks become 20 s, so only the test drives them.
  void MakeWindow(double delayScale) {
    // A test may call this again with another scale: the old window, and the dock it owns, go
    // first, and the scale is set before the new dock is made.
    dock_ = nullptr;
    window_.reset();
    SetDelayScaleForTesting(delayScale);
    // Borderless, so moving and resizing are left to the dock and to the hooks a test installs.
    window_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window_->resize(kWidth, kHeight);
    window_->move(kLeft, 0);
    // body_ is the panel the dock shifts. The header fills its top 97 rows, and the list spans x
    // 2..289 and y 162..628. That leaves background around it, including the bottom rows 629 and
    // 630 that show in the docked-away strip.
    body_ = new QWidget(window_.get());
    header_ = new QLabel(body_);  // ImageBG
    header_->setGeometry(0, 0, kWidth, 97);
    logoOnHeader_ = new QLabel(header_);  // a label lying on ImageBG
    logoOnHeader_->setGeometry(120, 40, 60, 16);
    list_ = new QWidget(body_);  // PageControlWrap
    list_->setGeometry(2, 162, 288, 467);
    // Only the header is registered as a drag handle. The logo lying on it is not, and the drag
    // test expects a press on the logo to move nothing.
    dock_ = new TEdgeDock(window_.get(), body_);
    dock_->AddDragHandle(header_);
    // The dock asks this source instead of the real cursor, so tests place the pointer by setting
    // pointer_.
    dock_->SetCursorPosSource([this] { return pointer_; });
    window_->show();
    // Set after the move and show, so it maps through the window's final place; the pointer starts
    // on the panel's bare background.
    pointer_ = Global(kBackground);
  }

  // A point of the panel (the body), on the screen.
  QPoint Global(const QPoint& local) const { return body_->mapToGlobal(local); }

  // From a drop at the top edge to the docked-away strip.
  void FoldAway() {
    // Top 0 lies within the drop's fold range, so Dropped starts a fold. The loop stops once the
    // fold timer is idle, which takes nine ticks from 0.
    window_->move(kLeft, 0);
    dock_->Dropped();
    for (int i = 0; i < 20 && dock_->FoldRunning(); ++i) dock_->TimerFoldTimer();
    ASSERT_EQ(dock_->State(), TDockState::DockedAway);
  }
  // Folds, then unfolds for up to 20 ticks; from the strip, nine ticks bring the top back to 0.
  void DockOpen() {
    FoldAway();
    dock_->StartUnfold();
    for (int i = 0; i < 20 && dock_->UnfoldRunning(); ++i) dock_->TimerUnFoldTimer();
    ASSERT_EQ(dock_->State(), TDockState::DockedOpen);
  }

  // window_ owns body_, the labels, list_ and the dock, so the raw pointers are valid only until
  // window_ is reset.
  std::unique_ptr<QWidget> window_;
  QWidget* body_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* logoOnHeader_ = nullptr;
  QWidget* list_ = nullptr;
  TEdgeDock* dock_ = nullptr;  // owned by window_
  // The screen point the dock treats as the cursor position.
  QPoint pointer_;
};

// Traced cases: with top 0 and height 631, offsets 0 to 4 give Top and 5 gives None. The bottom
// band starts at 627, four rows from the bottom edge, and 626 is None. With top 100 the same
// offsets hold, at 104 and 727. Folded alone does not switch bands off: at top 0 they still work,
// but at the strip's top -629 or mid-slide at -300 they give None. Unfolded with top -629, screen
// row 0 is two rows above the bottom edge, so it is Bottom.
TEST(HitTestBand, TopAndBottomFourPixelBandsUnlessDockedAway) {
  struct Case {
    int screenY, top, height;
    bool folded;
    THitBand expected;
  } cases[] = {
      {0, 0, 631, false, THitBand::Top},       {4, 0, 631, false, THitBand::Top},
      {5, 0, 631, false, THitBand::None},      {626, 0, 631, false, THitBand::None},
      {627, 0, 631, false, THitBand::Bottom},  {630, 0, 631, false, THitBand::Bottom},
      {104, 100, 631, false, THitBand::Top},   {727, 100, 631, false, THitBand::Bottom},
      {2, 0, 631, true, THitBand::Top},         // docked open: resizing works
      {628, 0, 631, true, THitBand::Bottom},    //
      {0, -629, 631, true, THitBand::None},     // docked away: the strip never resizes
      {1, -629, 631, true, THitBand::None},     //
      {-300, -300, 631, true, THitBand::None},  // sliding while folded
      {0, -629, 631, false, THitBand::Bottom},  // a free window partly above the screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestBand(c.screenY, c.top, c.height, c.folded), c.expected)
        << "y " << c.screenY << " top " << c.top << " folded " << c.folded;
}

// Traced: 346 and 0 rise to 347, and 100000 is capped by a 1080 screen. A screen height of 0 means
// unknown and caps nothing. A screen of 200, lower than 347, is ignored, leaving 700.
TEST(RestoredHeight, NeverBelowTheMinimumNorAboveTheScreen) {
  struct Case {
    int stored, maxHeight, expected;
  } cases[] = {
      {635, 1080, 635}, {635, 0, 635},        {347, 1080, 347},    {346, 1080, 347}, {0, 1080, 347},
      {-500, 0, 347},   {100000, 1080, 1080}, {100000, 0, 100000},  // screen unknown: taken as stored
      {700, 200, 700},  // a screen lower than the minimum does not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoredHeight(c.stored, c.maxHeight), c.expected) << c.stored << " / " << c.maxHeight;
}

// Traced with a 292 by 631 window: at (1800, 600) on a 1920 by 1080 screen it is pulled to
// (1920-292, 1080-631) = (1628, 449). On 1280 by 720, (1100, 300) becomes (988, 89). At (-150,
// 100) across two screens, 150 columns lie on the left one and 142 on the main one, so it is
// pulled wholly onto the left, at x -292; at -100 the main one wins, giving x 0. A window touching
// no screen, (1920, 0) included, or an empty screen list takes the fallback. A window larger than
// its screen goes to the screen's origin.
TEST(RestoredPosition, StaysOnTheScreenThatShowsMostOfTheWindowOrFallsBack) {
  const QSize size(292, 631);
  const QRect left(-1920, 0, 1920, 1080);
  const QRect main(0, 0, 1920, 1080);
  const QRect low(0, 0, 1280, 720);
  const QPoint fallback(1603, 0);
  struct Case {
    std::optional<QPoint> stored;
    QVector<QRect> screens;
    QPoint expected;
  } cases[] = {
      {std::nullopt, {main}, fallback},                           // first run
      {QPoint(1000, 200), {main}, QPoint(1000, 200)},             // inside: as stored
      {QPoint(1800, 600), {main}, QPoint(1628, 449)},             // partly off: pulled in whole
      {QPoint(-100, -50), {main}, QPoint(0, 0)},                  //
      {QPoint(1000, -629), {main}, QPoint(1000, 0)},              // docked away: opens at the top
      {QPoint(1100, 300), {low}, QPoint(988, 89)},                // a smaller screen now
      {QPoint(-1500, 100), {left, main}, QPoint(-1500, 100)},     // on the second monitor
      {QPoint(-1500, 100), {main}, fallback},                     // ... since unplugged
      {QPoint(-150, 100), {left, main}, QPoint(-292, 100)},       // mostly on the left one
      {QPoint(-100, 100), {left, main}, QPoint(0, 100)},          // mostly on the main one
      {QPoint(5000, 5000), {main}, fallback},                     // broken settings
      {QPoint(1920, 0), {main}, fallback},                        // just beside the screen
      {QPoint(100, 100), {QRect(0, 0, 200, 400)}, QPoint(0, 0)},  // larger than the screen
      {QPoint(100, 100), {}, fallback},                           // no screen known
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoredPosition(c.stored, size, c.screens, fallback), c.expected)
        << (c.stored ? c.stored->x() : -1) << "," << (c.stored ? c.stored->y() : -1);
}

// A free dock runs neither timer nor the pointer test, and its minimum height is kMinTrackHeight.
TEST_F(EdgeDockTest, StartsFreeWithTheMinimumHeightAndNoPointerTest) {
  EXPECT_EQ(dock_->State(), TDockState::Free);
  EXPECT_FALSE(dock_->Folded());
  EXPECT_FALSE(dock_->PointerTestRunning()) << "a free panel wakes nobody";
  EXPECT_FALSE(dock_->FoldRunning());
  EXPECT_FALSE(dock_->UnfoldRunning());
  EXPECT_EQ(window_->minimumHeight(), kMinTrackHeight);

  // The pointer test does nothing while the window is free.
  pointer_ = QPoint(kLeft - 50, 900);
  dock_->TimerMouseInClientTimer();
  dock_->PointerLeft();
  EXPECT_EQ(dock_->State(), TDockState::Free);
}

// Each fold tick lowers the top by 80. Eight ticks reach -640, past the strip, and the ninth snaps
// back to 2 - 631 = -629. Folded turns true only with that snap, not while sliding.
TEST_F(EdgeDockTest, FoldFromTopZeroMovesEightyPerTickThenSnapsToTheStrip) {
  window_->move(kLeft, 0);
  dock_->Dropped();
  ASSERT_TRUE(dock_->FoldRunning());
  const std::vector<int> expected = {-80, -160, -240, -320, -400, -480, -560, -640, -629};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FALSE(dock_->Folded()) << "tick " << i + 1;
    dock_->TimerFoldTimer();
    EXPECT_EQ(dock_->Top(), expected[i]) << "tick " << i + 1;
  }
  EXPECT_TRUE(dock_->Folded());
  EXPECT_FALSE(dock_->FoldRunning());
  EXPECT_FALSE(dock_->PointerTestRunning()) << "docked away, nothing to test";
  EXPECT_EQ(dock_->State(), TDockState::DockedAway);
  EXPECT_EQ(dock_->PanelHeight(), kHeight);
  // PanelGeometry keeps the logical panel at top -629 while the real window is a 2-pixel strip at
  // y 0.
  EXPECT_EQ(dock_->PanelGeometry(), QRect(kLeft, 2 - kHeight, kWidth, kHeight));
  // Window managers keep windows on the screen: the window itself stays
  // there, two pixels high, showing the bottom of the panel.
  EXPECT_EQ(window_->geometry(), QRect(kLeft, 0, kWidth, 2));
  // The body is shifted up inside the strip window so that its row 629 lands at screen row 0.
  EXPECT_EQ(Global(QPoint(0, kHeight - 2)).y(), 0);
  // The minimum height must drop, or the 2-pixel window could not exist.
  EXPECT_LE(window_->minimumHeight(), 2);

  // Another fold tick while already docked away keeps the strip on screen.
  dock_->TimerFoldTimer();
  EXPECT_EQ(dock_->Top(), 2 - kHeight);
}

// From -629 the top rises 80 per tick to -69, then 60 to -9, then snaps to 0, for nine ticks in
// all.
TEST_F(EdgeDockTest, UnfoldFromTheStripSlowsDownAndStopsAtTheTop) {
  FoldAway();
  dock_->StartUnfold();  // as ShowMainForm does
  ASSERT_TRUE(dock_->UnfoldRunning());
  const std::vector<int> expected = {-549, -469, -389, -309, -229, -149, -69, -9, 0};
  for (size_t i = 0; i < expected.size(); ++i) {
    dock_->TimerUnFoldTimer();
    EXPECT_EQ(dock_->Top(), expected[i]) << "tick " << i + 1;
  }
  EXPECT_FALSE(dock_->UnfoldRunning());
  // Folded stays true once the panel has slid out; in these tests only a free drop or hiding
  // clears it.
  EXPECT_TRUE(dock_->Folded()) << "still docked while slid out";
  // The pointer test runs again in the docked-open state, so the panel can fold when the pointer
  // leaves.
  EXPECT_TRUE(dock_->PointerTestRunning());
  EXPECT_EQ(dock_->State(), TDockState::DockedOpen);
  EXPECT_EQ(window_->geometry(), QRect(kLeft, 0, kWidth, kHeight)) << "whole again";
  // The body is no longer shifted and fills the window again.
  EXPECT_EQ(body_->geometry(), window_->rect());
  EXPECT_EQ(window_->minimumHeight(), kMinTrackHeight);
}

// These cases pin the ticks near the edge. At or below -80 the step is 80 (-81 to -1, -80 to 0).
// From -79 to -50 it is 60 (-79 to -19, -50 to 10). -31 gives -1, and -30 and -1 give 0. Each case
// folds away first, then SetTop places the panel.
TEST_F(EdgeDockTest, UnfoldStepsNearTheEdge) {
  struct Case {
    int from, to;
  } cases[] = {{-629, -549}, {-81, -1}, {-80, 0}, {-79, -19}, {-51, 9},
               {-50, 10},    {-31, -1}, {-30, 0}, {-1, 0}};
  for (const Case& c : cases) {
    FoldAway();
    dock_->SetTop(c.from);
    dock_->StartUnfold();
    dock_->TimerUnFoldTimer();
    EXPECT_EQ(dock_->Top(), c.to) << "from " << c.from;
  }
}

TEST_F(EdgeDockTest, EachTickStopsTheOtherTimerAndUnfoldDoesNothingWhenFree) {
  FoldAway();
  dock_->StartUnfold();
  // A fold tick while an unfold runs stops the unfold timer.
  dock_->TimerFoldTimer();
  EXPECT_FALSE(dock_->UnfoldRunning());

  dock_->SetTop(300);
  // WindowHidden clears the docked state, so the drop at top 300 starts free.
  dock_->WindowHidden();
  dock_->Dropped();  // top 300: free
  ASSERT_FALSE(dock_->Folded());
  // An unfold tick on a free window leaves the top where it is.
  dock_->TimerUnFoldTimer();
  EXPECT_EQ(dock_->Top(), 300);
  EXPECT_FALSE(dock_->UnfoldRunning());
  dock_->StartUnfold();
  EXPECT_FALSE(dock_->UnfoldRunning()) << "a free window has nothing to unfold";
}

// Traced: a drop at top 5, 0 or -40 folds, while 6 and 300 leave the window free. The window
// starts docked open and moved down to 100. The drag moves it by (7, dropTop - 100), so it ends at
// (107, dropTop). WindowHidden resets the state for the next case.
TEST_F(EdgeDockTest, DraggingTheBackgroundDropsIntoFoldOrFree) {
  struct Case {
    int dropTop;
    bool folds;
  } cases[] = {{5, true}, {6, false}, {0, true}, {-40, true}, {300, false}};
  for (const Case& c : cases) {
    DockOpen();
    window_->move(kLeft, 100);  // dragged down a bit before, still docked
    const QPoint start = Global(kBackground);
    Press(body_, start);
    EXPECT_TRUE(dock_->Dragging());
    const QPoint end = start + QPoint(7, c.dropTop - 100);
    // An intermediate move, so the window follows several reports before the drop.
    DragTo(body_, start + QPoint(3, 40));
    DragTo(body_, end);
    EXPECT_EQ(window_->pos(), QPoint(kLeft + 7, c.dropTop)) << "the window follows the mouse";
    Release(body_, end);
    EXPECT_FALSE(dock_->Dragging());
    // A folding drop reports Folding at once, before any fold tick.
    EXPECT_EQ(dock_->State(), c.folds ? TDockState::Folding : TDockState::Free) << "drop at " << c.dropTop;
    EXPECT_EQ(dock_->Folded(), c.folds) << "a free drop clears the docked state";
    if (!c.folds) {
      EXPECT_FALSE(dock_->PointerTestRunning()) << "free again: nothing to test";
    }
    dock_->WindowHidden();
  }
}

// With docking off, a drop at top 0 leaves the window free and starts no fold timer.
TEST_F(EdgeDockTest, WhereWindowsCannotBePlacedADropAtTheTopStaysFree) {
  dock_->SetDockable(false);
  window_->move(kLeft, 0);
  dock_->Dropped();
  EXPECT_EQ(dock_->State(), TDockState::Free);
  EXPECT_FALSE(dock_->FoldRunning());
}

// Runs once with a platform move hook that declines and once with one that takes the move. In both
// runs a press, a tremble of 2 by 3 pixels and a release must not count as a drag.
TEST_F(EdgeDockTest, AClickOnTheHeaderAtTheTopIsNotADrop) {
  for (const bool platformMove : {false, true}) {
    int moves = 0;
    // The comma expression counts the call, then returns whether the platform took the move.
    dock_->SetSystemMove([platformMove, &moves](QWindow*) { return ++moves, platformMove; });
    window_->move(kLeft, 0);
    const QPoint at = header_->mapToGlobal(QPoint(30, 60));
    Press(header_, at);
    DragTo(header_, at + QPoint(2, 3));  // a hand's tremble
    Release(header_, at);
    // The manager's move loop would take the pointer from the menu the
    // click opens (the profile name lies on the header).
    EXPECT_EQ(moves, 0) << "a click started a move";
    // With a platform move, the next pointer report would end its loop. Here no loop began, so
    // this hover must not be taken as a drop.
    if (platformMove) Hover(body_, at);  // the report after the platform's loop
    EXPECT_FALSE(dock_->Dragging()) << platformMove;
    EXPECT_EQ(dock_->State(), TDockState::Free) << platformMove;
    EXPECT_FALSE(dock_->FoldRunning()) << platformMove;
    EXPECT_EQ(window_->pos(), QPoint(kLeft, 0)) << platformMove;
  }
}

// The window, at top 200, is pressed and pulled 50 down: a drag moves it to 250, and anything else
// leaves it at 200. The header and the bare background drag. The list and the label lying on the
// header do not, though the label sits inside the handle.
TEST_F(EdgeDockTest, OnlyTheBackgroundAndTheHandlesThemselvesStartADrag) {
  struct Case {
    const char* what;
    QWidget* target;
    QPoint local;  // in the target
    bool drags;
  } cases[] = {
      {"handle (ImageBG)", header_, QPoint(30, 60), true},
      {"window background", body_, kBackground, true},
      {"list area", list_, QPoint(100, 100), false},
      {"label lying on the handle", logoOnHeader_, QPoint(5, 5), false},
  };
  for (const Case& c : cases) {
    window_->move(kLeft, 200);
    const QPoint start = c.target->mapToGlobal(c.local);
    Press(c.target, start);
    DragTo(c.target, start + QPoint(0, 50));
    Release(c.target, start + QPoint(0, 50));
    EXPECT_EQ(window_->y(), c.drags ? 250 : 200) << c.what;
    EXPECT_FALSE(dock_->Dragging()) << c.what;
  }
}

// With a platform move, the platform moves the window and mouse moves during the loop are ignored.
// The loop's end is known only from the next report, whichever of three kinds arrives. The window
// then sits at top 3, within the fold range, so each report drops it into Folding.
TEST_F(EdgeDockTest, AfterThePlatformMoveLoopTheNextPointerReportIsTheDrop) {
  enum Report { BareMove, ReleaseReport, EnterReport };
  for (Report report : {BareMove, ReleaseReport, EnterReport}) {
    int moves = 0;
    dock_->SetSystemMove([&moves](QWindow*) { return ++moves, true; });
    window_->move(kLeft, 200);
    PressAndPull(body_, Global(kBackground));
    ASSERT_EQ(moves, 1);
    ASSERT_TRUE(dock_->Dragging());
    // The platform moves the window; the dock must not follow the mouse.
    window_->move(kLeft + 20, 3);
    DragTo(body_, Global(kBackground) + QPoint(0, 80));
    EXPECT_EQ(window_->pos(), QPoint(kLeft + 20, 3)) << report;
    EXPECT_TRUE(dock_->Dragging()) << report;
    switch (report) {
      case BareMove:
        Hover(body_, Global(kBackground));
        break;
      case ReleaseReport:
        Release(body_, Global(kBackground));
        break;
      case EnterReport: {
        // The local, window and screen positions of the entering pointer.
        QEnterEvent enter{QPointF(kBackground), QPointF(kBackground), QPointF(Global(kBackground))};
        QApplication::sendEvent(window_.get(), &enter);
        break;
      }
    }
    EXPECT_FALSE(dock_->Dragging()) << report;
    EXPECT_EQ(dock_->State(), TDockState::Folding) << report;
    // Clears the docked state, so the next kind starts free at top 200.
    dock_->WindowHidden();
  }
}

// The button-held source answers true, true, then false for every later call. The third move-loop
// tick sees the button up and drops the window at top 2, which folds. In the second part the
// answer is nullopt, meaning unknown, so ticks keep the drag going until a pointer report arrives.
TEST_F(EdgeDockTest, ThePlatformMoveLoopEndsWhenTheServerSaysTheButtonIsUp) {
  std::vector<std::optional<bool>> answers = {true, true, false};
  size_t asked = 0;
  dock_->SetSystemMove([](QWindow*) { return true; });
  dock_->SetButtonHeldSource(
      [&]() -> std::optional<bool> { return answers[std::min(asked++, answers.size() - 1)]; });
  // On the header: the press the header ignores goes up to the body and
  // the window, and is still the same press.
  PressAndPull(header_, header_->mapToGlobal(QPoint(30, 60)));
  window_->move(kLeft, 2);  // the manager moved it to the top
  dock_->TimerMoveLoopTimer();
  dock_->TimerMoveLoopTimer();
  EXPECT_TRUE(dock_->Dragging()) << "the button is still held";
  dock_->TimerMoveLoopTimer();
  EXPECT_FALSE(dock_->Dragging());
  EXPECT_EQ(dock_->State(), TDockState::Folding) << "the release, reported by nobody, was the drop";
  dock_->WindowHidden();

  // Where the server cannot tell, the next pointer report is the drop.
  answers = {std::nullopt};
  asked = 0;
  window_->move(kLeft, 200);
  PressAndPull(body_, Global(kBackground));
  // Top 1 also lies within the fold range.
  window_->move(kLeft, 1);
  dock_->TimerMoveLoopTimer();
  EXPECT_TRUE(dock_->Dragging());
  Hover(body_, Global(kBackground));
  EXPECT_EQ(dock_->State(), TDockState::Folding);
}

// SetWindowOriginSource gives the origin the window server reports. The release arrives while the
// widget still sits at 200 and the server says 0, and a tick then does not drop. Once the widget's
// position matches, the next tick drops into Folding.
TEST_F(EdgeDockTest, TheDropWaitsUntilTheWindowKnowsWhereTheManagerPutIt) {
  // openbox tells the window its new place only after the loop, and the
  // release may come first.
  QPoint serverOrigin(kLeft, 0);
  dock_->SetSystemMove([](QWindow*) { return true; });
  dock_->SetWindowOriginSource([&](QWidget*) { return std::optional<QPoint>(serverOrigin); });
  window_->move(kLeft, 200);
  const QPoint at = header_->mapToGlobal(QPoint(30, 60));
  PressAndPull(header_, at);
  Release(header_, at);
  EXPECT_TRUE(dock_->Dragging()) << "the window still believes it is at 200";
  dock_->TimerMoveLoopTimer();
  EXPECT_EQ(dock_->State(), TDockState::Free);
  window_->move(kLeft, 0);  // the manager's report arrives
  dock_->TimerMoveLoopTimer();
  EXPECT_FALSE(dock_->Dragging());
  EXPECT_EQ(dock_->State(), TDockState::Folding);
  dock_->WindowHidden();

  // A report that never comes: after a while the window's own idea counts.
  window_->move(kLeft, 200);
  serverOrigin = QPoint(kLeft, 0);
  PressAndPull(header_, at + QPoint(0, 200));
  Release(header_, at + QPoint(0, 200));
  for (int i = 0; i < 100 && dock_->Dragging(); ++i) dock_->TimerMoveLoopTimer();
  EXPECT_FALSE(dock_->Dragging());
  EXPECT_EQ(dock_->State(), TDockState::Free) << "not moved as far as the window knows";
}

// Hovers on panel rows 628 to 630 start an unfold from the strip, while rows 627 and 431 do not.
TEST_F(EdgeDockTest, TheStripAndThePointerEnteringUnfoldTheDockedAwayWindow) {
  struct Case {
    int clientY;
    bool unfolds;
  } cases[] = {{kHeight - 1, true},
               {kHeight - 2, true},
               {kHeight - 3, true},
               {kHeight - 4, false},
               {kHeight - 200, false}};
  for (const Case& c : cases) {
    FoldAway();
    Hover(list_, Global(QPoint(100, c.clientY)));
    EXPECT_EQ(dock_->UnfoldRunning(), c.unfolds) << "client y " << c.clientY;
  }

  FoldAway();
  // An entry report at the bottom row also starts the unfold.
  QEnterEvent enter(QPointF(10, kHeight - 1), QPointF(10, kHeight - 1), QPointF(Global({10, kHeight - 1})));
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(dock_->UnfoldRunning()) << "pointer entered";

  // While a fold runs, neither the strip nor an entry restarts the unfold.
  dock_->SetTop(-300);
  dock_->Dropped();
  Hover(body_, Global(QPoint(100, kHeight - 1)));
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(dock_->FoldRunning());
  EXPECT_FALSE(dock_->UnfoldRunning());
}

// The window is rebuilt with delays scaled to a hundredth, so the real timers run. The pointer
// leaving without any Leave event is noticed by the periodic pointer test, which folds the panel
// to the strip.
TEST_F(EdgeDockTest, PointerOutsideTheOpenDockedWindowFoldsItWithoutALeaveReport) {
  MakeWindow(0.01);  // pointer test every 10 ms, fold ticks every 1 ms
  DockOpen();
  pointer_ = Global(QPoint(100, 300));
  // One direct test tick with the pointer inside must leave the panel open.
  dock_->TimerMouseInClientTimer();
  EXPECT_EQ(dock_->State(), TDockState::DockedOpen) << "pointer inside";

  pointer_ = QPoint(kLeft - 40, 700);
  // Waits up to 5 s for the timers to fold the panel fully.
  ProcessUntil([this] { return dock_->State() == TDockState::DockedAway; });
  EXPECT_EQ(dock_->State(), TDockState::DockedAway);
  EXPECT_EQ(dock_->Top(), 2 - kHeight);

  // Back on the strip: the timers slide it out and the pointer test resumes.
  pointer_ = Global(QPoint(100, kHeight - 1));
  Hover(body_, pointer_);
  ProcessUntil([this] { return dock_->State() == TDockState::DockedOpen; });
  EXPECT_EQ(dock_->State(), TDockState::DockedOpen);
  EXPECT_EQ(dock_->Top(), 0);
  EXPECT_TRUE(dock_->PointerTestRunning());
}

// A Leave report folds only if pointer_ lies outside the window rectangle. x -1, x equal to the
// width and y equal to the height are outside. (kWidth-1, kHeight-1), the last pixel inside, is
// not.
TEST_F(EdgeDockTest, LeaveReportFoldsOnlyWhenThePointerIsReallyOutside) {
  struct Case {
    QPoint pointerLocal;
    bool folds;
  } cases[] = {{QPoint(100, 300), false},
               {QPoint(-1, 300), true},
               {QPoint(kWidth, 10), true},
               {QPoint(5, kHeight), true},
               {QPoint(kWidth - 1, kHeight - 1), false}};
  for (const Case& c : cases) {
    DockOpen();
    pointer_ = Global(c.pointerLocal);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window_.get(), &leave);
    EXPECT_EQ(dock_->FoldRunning(), c.folds) << c.pointerLocal.x() << "," << c.pointerLocal.y();
  }
}

// The resize hook records the edges asked for and returns true. Pressing row 2 asks for the top
// edge and row kHeight-2 for the bottom. Docked away, a press on the strip's last row asks for
// nothing.
TEST_F(EdgeDockTest, SizingBandsWorkDockedOpenAndAreOffDockedAway) {
  std::vector<Qt::Edges> asked;
  dock_->SetSystemResize([&asked](QWindow*, Qt::Edges edges) {
    asked.push_back(edges);
    return true;
  });
  DockOpen();
  Press(header_, Global(QPoint(40, 2)));
  Release(header_, Global(QPoint(40, 2)));
  Press(list_, Global(QPoint(40, kHeight - 2)));
  Release(list_, Global(QPoint(40, kHeight - 2)));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], Qt::TopEdge);
  EXPECT_EQ(asked[1], Qt::BottomEdge);
  EXPECT_FALSE(dock_->Dragging()) << "a sizing band never drags";

  asked.clear();
  FoldAway();
  Press(body_, Global(QPoint(40, kHeight - 1)));
  Release(body_, Global(QPoint(40, kHeight - 1)));
  EXPECT_TRUE(asked.empty()) << "docked away: the strip does not resize";
}

// With no resize hook set, the bands resize by the dock's own drag. Traced: the top band pulled
// down 50 keeps the bottom at 631, giving top 50 and height 581. The bottom band pulled 40 gives
// 671. Pulled -500 it would give 131, so it stops at the minimum. The top band pulled 600 stops
// where the height reaches the minimum, with the bottom still at 631.
TEST_F(EdgeDockTest, WithoutAPlatformResizeTheBandsResizeDownToTheMinimum) {
  DockOpen();
  struct Case {
    QPoint pressLocal;
    int dy;
    int expectedTop, expectedHeight;
  } cases[] = {
      {QPoint(40, 1), 50, 50, kHeight - 50},           // top band down: the bottom stays
      {QPoint(40, kHeight - 1), 40, 0, kHeight + 40},  // bottom band down
      {QPoint(40, kHeight - 1), -500, 0, kMinTrackHeight},
      {QPoint(40, 3), 600, kHeight - kMinTrackHeight, kMinTrackHeight},
  };
  for (const Case& c : cases) {
    // Each case starts whole, at top 0.
    window_->setGeometry(kLeft, 0, kWidth, kHeight);
    const QPoint start = Global(c.pressLocal);
    Press(body_, start);
    DragTo(body_, start + QPoint(0, c.dy));
    Release(body_, start + QPoint(0, c.dy));
    EXPECT_EQ(window_->y(), c.expectedTop) << c.pressLocal.y() << " by " << c.dy;
    EXPECT_EQ(window_->height(), c.expectedHeight) << c.pressLocal.y() << " by " << c.dy;
    EXPECT_EQ(window_->width(), kWidth);
    EXPECT_TRUE(dock_->Folded()) << "resizing keeps the docked state";
  }
}

// Each case reaches a docked state, then WindowHidden plus hide must return the dock to free,
// whole at top 0, with no pointer test. Afterwards a pointer-test tick with the pointer outside,
// StartUnfold and showing again must change nothing.
TEST_F(EdgeDockTest, MinimiseOrHideToTrayClearsTheDockedStateFromAnyState) {
  struct Case {
    const char* what;
    std::function<void(EdgeDockTest&)> reach;
  } cases[] = {
      {"docked open", [](EdgeDockTest& t) { t.DockOpen(); }},
      {"docked away", [](EdgeDockTest& t) { t.FoldAway(); }},
      {"folding",
       [](EdgeDockTest& t) {
         t.window_->move(kLeft, 0);
         t.dock_->Dropped();
         // Two fold ticks leave the top at -160, mid-fold.
         t.dock_->TimerFoldTimer();
         t.dock_->TimerFoldTimer();
       }},
      {"unfolding",
       [](EdgeDockTest& t) {
         t.FoldAway();
         t.dock_->StartUnfold();
         // One unfold tick leaves the panel mid-slide at -549.
         t.dock_->TimerUnFoldTimer();
       }},
  };
  for (const Case& c : cases) {
    c.reach(*this);
    dock_->WindowHidden();
    window_->hide();
    EXPECT_FALSE(dock_->Folded()) << c.what;
    EXPECT_EQ(dock_->State(), TDockState::Free) << c.what;
    EXPECT_EQ(dock_->Top(), 0) << c.what << ": comes back whole";
    EXPECT_FALSE(dock_->PointerTestRunning()) << c.what;

    pointer_ = QPoint(kLeft - 40, 900);
    dock_->TimerMouseInClientTimer();
    dock_->StartUnfold();  // ShowMainForm
    window_->show();
    EXPECT_EQ(dock_->State(), TDockState::Free) << c.what;
    EXPECT_EQ(dock_->Top(), 0) << c.what;
  }
}

// Another window is made active first, with a wait because activation is asynchronous. A plain
// pointer move over the list must then make the dock's window active.
TEST_F(EdgeDockTest, PointerMovesActivateTheWindow) {
  QWidget other(nullptr, Qt::FramelessWindowHint);
  other.setGeometry(600, 100, 100, 100);
  other.show();
  other.activateWindow();
  ProcessUntil([&] { return QApplication::activeWindow() == &other; });
  ASSERT_EQ(QApplication::activeWindow(), &other);

  Hover(list_, Global(QPoint(100, 300)));
  ProcessUntil([this] { return QApplication::activeWindow() == window_.get(); });
  EXPECT_EQ(QApplication::activeWindow(), window_.get());
}

// Row 2 of a free window shows the vertical sizing cursor and row 300 the arrow. Docked away, the
// strip's last row shows the arrow, since its bands are off.
TEST_F(EdgeDockTest, SizingCursorOnlyOverActiveBands) {
  Hover(body_, Global(QPoint(40, 2)));
  EXPECT_EQ(window_->cursor().shape(), Qt::SizeVerCursor);
  Hover(body_, Global(QPoint(40, 300)));
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
  FoldAway();
  Hover(body_, Global(QPoint(40, kHeight - 1)));
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
}

// Uses a config file in a fresh temporary directory. From that fresh file RestoreHeight gives 635,
// and StoreHeight writes the current 500. A stored 12, below the minimum, restores to
// kMinTrackHeight and leaves the width alone.
TEST_F(EdgeDockTest, HeightIsStoredAndRestoredThroughTheSettings) {
  TIniHelper ini(test::MakeTempDir(QStringLiteral("dock")) + QStringLiteral("/config.ini"));
  TConfig config(ini);
  dock_->RestoreHeight(config);
  EXPECT_EQ(window_->height(), 635) << "the default height";

  window_->resize(kWidth, 500);
  dock_->StoreHeight(config);
  EXPECT_EQ(config.Height(), 500);

  config.SetHeight(12);
  dock_->RestoreHeight(config);
  EXPECT_EQ(window_->height(), kMinTrackHeight) << "a broken value is not taken";
  EXPECT_EQ(window_->width(), kWidth);
}

}  // namespace
