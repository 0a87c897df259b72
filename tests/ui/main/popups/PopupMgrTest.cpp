/*
 * Tests TPopupManager, which keeps three TPopupForm2 windows (update, wish and recommendation),
 * fills them with entries made from resource records and stacks them at the work area's lower
 * right corner. The fixture replaces the manager's hooks with recorders for the full-screen check,
 * opening, following and marking read, and scales delays down so retries run in milliseconds.
 * Cases cover geometry and stacking, batches between BeginUpdate and EndUpdate, and waiting out a
 * full-screen window. Others cover entry clicks and hover, scrolling a long feed, notices on a
 * private session bus, and the X full-screen probe on a private Xvfb server.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>

#include "LogCapture.h"
#include "NotificationStandIn.h"
#include "ScopeGuard.h"
#include "SessionBus.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "platform/DesktopNotifier.h"
#include "platform/FullScreenProbe.h"
#include "shell/Config.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "ui/main/popups/PopupItems.h"
#include "ui/main/popups/PopupLayout.h"
#include "ui/main/popups/PopupMgr.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"

using namespace zefo;
using zefo::test::ScopedEnv;
using zefo::test::WaitFor;

namespace {

// An update three minutes old with one unread update by default. Each case picks the id, and the
// windows key their entries by it.
std::shared_ptr<TResourceInfo> Record(const QString& id, const QString& name = QStringLiteral("琅琊榜"),
                                      int updates = 1) {
  auto r = std::make_shared<TResourceInfo>();
  r->FdwResID = id;
  r->FstrResName = name;
  r->FstrStatus = QStringLiteral("更新至 12");
  r->FstrUpdateTime =
      QDateTime::currentDateTime().addSecs(-180).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  r->FPlayStatus = psUpdating;
  r->FUpdateCount = updates;
  return r;
}

// Right and Bottom are the outer edges of the primary screen's available area, so a one-row window
// stands at Right() - 292 - 5, Bottom() - 97 - 5.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
int Right() { return WorkArea().x() + WorkArea().width(); }
int Bottom() { return WorkArea().y() + WorkArea().height(); }

class PopupMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDelayScaleForTesting(0.001);  // the 10-second retry takes 10 ms
    mgr = std::make_unique<TPopupManager>();
    // The manager asks this before showing, and tests set fullScreen to hold the pop-ups back.
    mgr->IsFullScreenActive = [this] { return fullScreen; };
    mgr->OnId = [this](const QString& id) { opened << id; };
    mgr->OnFollow = [this](const IResourceInfoPtr& info) { followed << info; };
    mgr->OnMarkRead = [this](const QString& id) { markedRead << id; };
  }
  void TearDown() override {
    mgr.reset();
    // CursorPos is static and some tests replace it, so the real pointer reader is put back for
    // the tests after.
    TPopupItem::CursorPos = [] { return QCursor::pos(); };
    // Real delays again for anything that runs later in the process.
    SetDelayScaleForTesting(1.0);
  }

  template <class T>
  T* EntryOf(TPopupForm2* form, const QString& id) {
    // Entry gives the live entry for an id or null, and qobject_cast also gives null when the
    // entry is of another kind.
    return qobject_cast<T*>(form->Entry(id));
  }
  // Entries taken out go once their event has returned.
  static void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  bool fullScreen = false;
  std::unique_ptr<TPopupManager> mgr;
  QStringList opened, markedRead;
  QList<IResourceInfoPtr> followed;
};

TEST_F(PopupMgrTest, APosterIsDecodedAtTheSizeItIsShownAt) {
  const QString file = test::MakeTempDir(QStringLiteral("poster")) + QStringLiteral("/r1.jpg");
  QImage big(600, 800, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  ASSERT_TRUE(big.save(file, "JPG"));
  auto record = Record(QStringLiteral("r1"));
  record->FstrLocalPic = file;
  mgr->AddUpdate(record);
  auto* entry = EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->PosterAvailable);
  const QPixmap shown = entry->Poster->Picture();
  // The poster box in device pixels: the widget's size times the picture's device pixel ratio.
  const QSize box = (QSizeF(entry->Poster->size()) * shown.devicePixelRatio()).toSize();
  // 600 x 800 fitted into that box with its 3:4 shape kept, so the decode is done at the shown
  // size.
  EXPECT_EQ(shown.size(), QSize(600, 800).scaled(box, Qt::KeepAspectRatio)) << "not the full picture";
  // Masking with F0F0F0 drops the low four bits of each channel, which JPEG compression may shift.
  EXPECT_EQ(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2).rgb() & 0xF0F0F0,
            QColor(Qt::darkCyan).rgb() & 0xF0F0F0);
}

TEST_F(PopupMgrTest, OneUpdateRaisesTheUpdateWindowAtTheWorkAreaCorner) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  TPopupForm2* form = mgr->UpdateForm();
  ASSERT_TRUE(form->isVisible());
  // One row is 97 high, and the window stands 5 pixels in from the right and bottom edges.
  EXPECT_EQ(form->geometry(), QRect(Right() - 292 - 5, Bottom() - 97 - 5, 292, 97));
  EXPECT_FALSE(form->Panel1->isVisible());
  EXPECT_EQ(form->GetCount(), 1);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("有更新"));
  EXPECT_FALSE(form->Icon()->Picture().isNull());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt::Tool spans more than one flag bit, so the masked value is compared with the whole of it.
  EXPECT_EQ(form->windowFlags() & Qt::Tool, Qt::Tool);
  EXPECT_FALSE(mgr->WishForm()->isVisible());
  EXPECT_FALSE(mgr->RecommendForm()->isVisible());

  auto* entry = EntryOf<TUpdateItem>(form, QStringLiteral("r1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ResName->text(), QStringLiteral("琅琊榜"));
  EXPECT_EQ(entry->UpdateStatus->text(), QStringLiteral("更新至 12"));
  EXPECT_EQ(entry->lastTime->text(), QStringLiteral("3分钟前"));
  EXPECT_TRUE(entry->Num->isVisibleTo(entry));
  EXPECT_EQ(entry->Num->text(), QStringLiteral("新"));
  EXPECT_FALSE(entry->Ignore->isVisibleTo(entry));
  // Each entry spans the list's width and is one kPopupRowHeight high.
  EXPECT_EQ(entry->width(), form->ListContainer->width());
  EXPECT_EQ(entry->height(), kPopupRowHeight);
}

// A panel standing at the corner is never covered: the pop-ups stand to its
// left, still at the bottom, and move along when the panel comes, goes or is
// docked away.
TEST_F(PopupMgrTest, ThePopUpsNeverCoverAPanelAtTheirCorner) {
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  bool docked = false;
  mgr->SetPanel(&panel, [&] { return docked; });
  // The panel ends 25 pixels in from the right and at the bottom edge, 400 high, covering the
  // corner the windows would take.
  panel.setGeometry(Right() - 292 - 25, Bottom() - 400, 292, 400);
  panel.show();
  ASSERT_TRUE(panel.isVisible());
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  mgr->AddWish(Record(QStringLiteral("w1")));
  TPopupForm2* update = mgr->UpdateForm();
  TPopupForm2* wish = mgr->WishForm();
  ASSERT_TRUE(update->isVisible() && wish->isVisible());
  // The 5-pixel gap left of the panel's frame, then the 292-pixel window.
  const int beside = panel.frameGeometry().x() - 5 - 292;
  for (TPopupForm2* form : {update, wish}) {
    EXPECT_FALSE(form->frameGeometry().intersects(panel.frameGeometry()))
        << form->windowTitle().toStdString();
    EXPECT_EQ(form->x(), beside);
  }
  EXPECT_EQ(wish->geometry().bottom() + 1, Bottom() - 5) << "still at the bottom";
  // The update window rests directly on the wish window.
  EXPECT_EQ(update->geometry().bottom() + 1, wish->y());

  const auto inCorner = [&] { return update->x() == Right() - 292 - 5 && wish->x() == Right() - 292 - 5; };
  // The test makes no call to the manager here: the windows follow the panel's own hide, show,
  // move and resize.
  panel.hide();
  EXPECT_TRUE(inCorner()) << "back in the corner when the panel goes";
  panel.show();
  EXPECT_EQ(update->x(), beside);
  panel.move(panel.x(), WorkArea().y());
  panel.resize(292, 100);
  EXPECT_TRUE(inCorner()) << "a panel moved away from the corner frees it";
  panel.resize(292, WorkArea().height());
  EXPECT_EQ(update->x(), beside);
  // The move makes the manager look at the panel again, and this time the hook says docked.
  docked = true;
  panel.move(panel.x(), panel.y() - 1);
  EXPECT_TRUE(inCorner()) << "a panel docked away takes no room";
}

TEST_F(PopupMgrTest, FiveUpdatesShowThreeRowsNewestOnTopAndTheFooter) {
  // Added oldest first, so r5 ends on top.
  for (int i = 1; i <= 5; ++i) mgr->AddUpdate(Record(QStringLiteral("r%1").arg(i)));
  TPopupForm2* form = mgr->UpdateForm();
  EXPECT_EQ(form->geometry(), QRect(Right() - 292 - 5, Bottom() - 260 - 5, 292, 260));
  EXPECT_TRUE(form->Panel1->isVisible());
  EXPECT_EQ(form->LabelText->text(), QStringLiteral("还有2条信息"));
  EXPECT_EQ(form->GetCount(), 5);
  const TPanelContainer* stack = form->FListContainer;
  ASSERT_EQ(stack->GetContentLength(), 5);
  // All five entries are in the container, kPopupRowHeight apart from 0 and newest first, though
  // only three show above the footer.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(qobject_cast<TUpdateItem*>(stack->Item(i))->ResID, QStringLiteral("r%1").arg(5 - i));
    EXPECT_EQ(stack->Item(i)->y(), i * kPopupRowHeight);
  }
  // The footer sits below the three visible rows.
  EXPECT_GE(form->Panel1->y(), form->ListContainer->geometry().bottom());
}

// Every geometry a window's move and resize events see.
class TGeometryRecorder : public QObject {
 public:
  explicit TGeometryRecorder(QWidget* window) { window->installEventFilter(this); }
  QList<QRect> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
      seen << static_cast<QWidget*>(watched)->geometry();
    // Returning false lets the window handle every event as usual; the filter only watches.
    return false;
  }
};

// A shown window that takes an entry grows and moves up in one step: resized
// where it stood and then moved, it was drawn twice, once reaching below the
// work area.
TEST_F(PopupMgrTest, AShownWindowTakesItsNewSizeAndPlaceInOneStep) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  TPopupForm2* form = mgr->UpdateForm();
  ASSERT_TRUE(form->isVisible());
  // Installed after the first placement, so only the growth to two rows is recorded.
  TGeometryRecorder recorder(form);
  mgr->AddUpdate(Record(QStringLiteral("r2")));
  const QRect grown(Right() - 292 - 5, Bottom() - 164 - 5, 292, 164);
  EXPECT_EQ(form->geometry(), grown);
  ASSERT_FALSE(recorder.seen.isEmpty());
  // No recorded step shows an in-between size or place.
  for (const QRect& passed : recorder.seen) EXPECT_EQ(passed, grown);
}

// A second record with a known id is dropped, not merged: one entry, one row of height and the
// first name.
TEST_F(PopupMgrTest, TheSameResourceTwiceKeepsOneEntryWithTheFirstTexts) {
  mgr->AddUpdate(Record(QStringLiteral("r1"), QStringLiteral("第一次")));
  mgr->AddUpdate(Record(QStringLiteral("r1"), QStringLiteral("第二次")));
  TPopupForm2* form = mgr->UpdateForm();
  EXPECT_EQ(form->GetCount(), 1);
  EXPECT_EQ(form->List().size(), 1);
  EXPECT_EQ(EntryOf<TUpdateItem>(form, QStringLiteral("r1"))->ResName->text(), QStringLiteral("第一次"));
  EXPECT_EQ(form->height(), 97);
}

// From the bottom up the order is recommendation, wish, update. 102 is the 97-pixel row plus the
// 5-pixel margin, and the two-entry wish window is 164 high.
TEST_F(PopupMgrTest, RecommendationSitsLowestWithWishAndUpdateStackedAbove) {
  mgr->AddUpdate(Record(QStringLiteral("u1")));
  mgr->AddRecommend(Record(QStringLiteral("c1")));
  const int left = Right() - 292 - 5;
  EXPECT_EQ(mgr->RecommendForm()->geometry(), QRect(left, Bottom() - 97 - 5, 292, 97));
  EXPECT_EQ(mgr->UpdateForm()->geometry(), QRect(left, Bottom() - 97 - 5 - 97, 292, 97));

  mgr->AddWish(Record(QStringLiteral("w1")));
  mgr->AddWish(Record(QStringLiteral("w2")));
  EXPECT_EQ(mgr->RecommendForm()->pos(), QPoint(left, Bottom() - 102));
  EXPECT_EQ(mgr->WishForm()->geometry(), QRect(left, Bottom() - 102 - 164, 292, 164));
  EXPECT_EQ(mgr->UpdateForm()->pos(), QPoint(left, Bottom() - 102 - 164 - 97));
  EXPECT_EQ(mgr->WishForm()->windowTitle(), QStringLiteral("心想事成"));
  EXPECT_EQ(mgr->RecommendForm()->windowTitle(), QStringLiteral("精彩推荐"));
}

// Inside a batch nothing is placed or shown, and the update window reports Updating too. EndUpdate
// places once, for three rows 231 high.
TEST_F(PopupMgrTest, ABatchOfUpdatesPlacesTheWindowsOnceAtItsEnd) {
  const int before = mgr->Placements();
  mgr->BeginUpdate();
  EXPECT_TRUE(mgr->Updating());
  for (int i = 1; i <= 3; ++i) mgr->AddUpdate(Record(QStringLiteral("r%1").arg(i)));
  EXPECT_EQ(mgr->Placements(), before);
  EXPECT_FALSE(mgr->UpdateForm()->isVisible());
  EXPECT_TRUE(mgr->UpdateForm()->Updating());
  mgr->EndUpdate();
  EXPECT_FALSE(mgr->Updating());
  EXPECT_EQ(mgr->Placements(), before + 1);
  TPopupForm2* form = mgr->UpdateForm();
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->geometry(), QRect(Right() - 292 - 5, Bottom() - 231 - 5, 292, 231));
  // The stack was aligned again when the batch ended.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form->FListContainer->Item(i)->y(), i * kPopupRowHeight);
}

TEST_F(PopupMgrTest, NothingPopsUpOverAFullScreenWindowUntilTheRetryFindsTheScreenFree) {
  // RealDelayMs gives the unscaled 10-second retry, and DelayMs the scaled one the timer runs
  // with.
  EXPECT_EQ(RealDelayMs(TDelay::PopupRetry), 10000);
  fullScreen = true;
  // With the screen taken, adding starts SupTimer instead of showing a window.
  mgr->AddUpdate(Record(QStringLiteral("u1")));
  mgr->AddRecommend(Record(QStringLiteral("c1")));
  EXPECT_FALSE(mgr->UpdateForm()->isVisible());
  EXPECT_FALSE(mgr->RecommendForm()->isVisible());
  EXPECT_TRUE(mgr->SupTimer()->isActive());
  EXPECT_EQ(mgr->SupTimer()->interval(), DelayMs(TDelay::PopupRetry));
  // Ticks while the screen is still taken change nothing.
  ASSERT_TRUE(test::WaitForTicks(mgr->SupTimer(), 2));
  EXPECT_FALSE(mgr->UpdateForm()->isVisible());
  EXPECT_TRUE(mgr->SupTimer()->isActive());

  fullScreen = false;
  // A tick after the screen frees shows both waiting windows and stops the timer.
  ASSERT_TRUE(WaitFor([&] { return mgr->UpdateForm()->isVisible() && mgr->RecommendForm()->isVisible(); }));
  EXPECT_FALSE(mgr->SupTimer()->isActive());
  // Placed as usual: 297 is 292 plus the margin, and the update window stands 97 above the
  // recommendation's 102.
  EXPECT_EQ(mgr->RecommendForm()->pos(), QPoint(Right() - 297, Bottom() - 102));
  EXPECT_EQ(mgr->UpdateForm()->pos(), QPoint(Right() - 297, Bottom() - 199));
}

TEST_F(PopupMgrTest, ClickingAnUpdateEntryOpensItAndTheEntryLeaves) {
  // The name, the poster and the entry's own background all open it.
  const struct {
    const char* where;
    // Picks the part to click on each pass's fresh entry.
    std::function<QWidget*(TUpdateItem*)> target;
  } cases[] = {
      {"name", [](TUpdateItem* e) -> QWidget* { return e->ResName; }},
      {"poster", [](TUpdateItem* e) -> QWidget* { return e->Poster; }},
      {"time", [](TUpdateItem* e) -> QWidget* { return e->lastTime; }},
      {"background", [](TUpdateItem* e) -> QWidget* { return e; }},
  };
  for (const auto& c : cases) {
    opened.clear();
    mgr->AddUpdate(Record(QStringLiteral("r1")));
    QPointer<TUpdateItem> entry = EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r1"));
    ASSERT_TRUE(entry) << c.where;
    QWidget* target = c.target(entry);
    // On the entry itself the click goes to (3, 62), a spot of its background; a part takes (2,
    // 2).
    QTest::mouseClick(target, Qt::LeftButton, {}, target == entry.data() ? QPoint(3, 62) : QPoint(2, 2));
    EXPECT_EQ(opened, QStringList{QStringLiteral("r1")}) << c.where;
    EXPECT_EQ(mgr->UpdateForm()->GetCount(), 0) << c.where;
    EXPECT_TRUE(mgr->UpdateForm()->List().isEmpty()) << c.where;
    EXPECT_EQ(mgr->UpdateForm()->Entry(QStringLiteral("r1")), nullptr) << c.where;
    EXPECT_FALSE(mgr->UpdateForm()->isVisible()) << c.where;
    EXPECT_TRUE(entry) << "destroyed under its own click: " << c.where;
    // Only the deferred deletes destroy the entry, and the QPointer turns null then.
    RunDeferredDeletes();
    EXPECT_FALSE(entry) << c.where;
  }
  // Opening an entry never marks it read.
  EXPECT_TRUE(markedRead.isEmpty());
}

TEST_F(PopupMgrTest, TheIgnorePictureMarksTheResourceReadAndTheEntryLeaves) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  mgr->AddUpdate(Record(QStringLiteral("r2")));
  auto* entry = EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r2"));
  ASSERT_NE(entry, nullptr);
  // The picture shows under the pointer.
  TPopupItem::CursorPos = [entry] { return entry->mapToGlobal(QPoint(250, 30)); };
  // A bare Enter with no pointer movement; the replaced CursorPos tells the entry where the
  // pointer is.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(entry, &enter);
  ASSERT_TRUE(entry->Ignore->isVisibleTo(entry));
  QTest::mouseClick(entry->Ignore, Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(markedRead, QStringList{QStringLiteral("r2")});
  EXPECT_TRUE(opened.isEmpty());
  // r2 has left and r1 remains, so the window drops to one row and r1 moves to the top.
  EXPECT_EQ(mgr->UpdateForm()->GetCount(), 1);
  EXPECT_EQ(mgr->UpdateForm()->height(), 97);
  EXPECT_EQ(mgr->UpdateForm()->FListContainer->Item(0)->y(), 0);
  EXPECT_TRUE(mgr->UpdateForm()->isVisible());
  RunDeferredDeletes();
}

TEST_F(PopupMgrTest, TheUpdateEntryLightsUpAndOffersIgnoreUnderThePointer) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  auto* entry = EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r1"));
  QPoint pointer = entry->mapToGlobal(QPoint(100, 30));
  TPopupItem::CursorPos = [&pointer] { return pointer; };
  QEvent enter(QEvent::Enter);
  // Enter on a child part lights the whole entry: parent background off, the E0E0E0 colour and the
  // ignore picture.
  QCoreApplication::sendEvent(entry->ResName, &enter);
  EXPECT_FALSE(entry->ParentBackground());
  EXPECT_EQ(entry->Color(), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_TRUE(entry->Ignore->isVisibleTo(entry));
  // Leaving a part for the entry itself keeps the look.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(entry->ResName, &leave);
  EXPECT_TRUE(entry->Ignore->isVisibleTo(entry));
  // Only once the reader puts the pointer below the entry does a Leave on the entry itself restore
  // the plain look.
  pointer = entry->mapToGlobal(QPoint(100, 200));
  QCoreApplication::sendEvent(entry, &leave);
  EXPECT_TRUE(entry->ParentBackground());
  EXPECT_FALSE(entry->Ignore->isVisibleTo(entry));
}

// Name and poster clicks open nothing on a wish; only the background click opens it and takes it
// out.
TEST_F(PopupMgrTest, AWishOpensFromItsBackgroundOnly) {
  mgr->AddWish(Record(QStringLiteral("w1")));
  auto* entry = EntryOf<TWishItem>(mgr->WishForm(), QStringLiteral("w1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->UpdateStatus->text(), QStringLiteral("因为您的许愿，已被顺利收录啦"));
  EXPECT_FALSE(mgr->WishForm()->Icon()->Picture().isNull());
  QTest::mouseClick(entry->ResName, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(entry->Poster, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(mgr->WishForm()->GetCount(), 1);
  QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(3, 62));
  EXPECT_EQ(opened, QStringList{QStringLiteral("w1")});
  EXPECT_EQ(mgr->WishForm()->GetCount(), 0);
  EXPECT_FALSE(mgr->WishForm()->isVisible());
  RunDeferredDeletes();
}

TEST_F(PopupMgrTest, FollowingARecommendationHidesItsEntry) {
  const auto record = Record(QStringLiteral("c1"));
  mgr->AddRecommend(record);
  mgr->AddRecommend(Record(QStringLiteral("c2")));
  auto* entry = EntryOf<TRecommendItem>(mgr->RecommendForm(), QStringLiteral("c1"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Follow->Text(), QStringLiteral("+关注"));
  // Following reports the record through OnFollow without opening it, hides the entry and puts it
  // in DeleteList; count and height drop to one entry.
  QTest::mouseClick(entry->Follow, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(followed.size(), 1);
  EXPECT_EQ(followed[0], record);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(entry->isVisible());
  EXPECT_EQ(mgr->RecommendForm()->DeleteList(), QList<TItemPanel*>{entry});
  EXPECT_EQ(mgr->RecommendForm()->GetCount(), 1);
  EXPECT_EQ(mgr->RecommendForm()->height(), 97);
  // Clicking the other entry's background opens nothing: recommendations
  // are only followed.
  auto* other = EntryOf<TRecommendItem>(mgr->RecommendForm(), QStringLiteral("c2"));
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(3, 62));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(mgr->RecommendForm()->GetCount(), 1);
}

// A feed of thousands: the window makes entries for the newest few only and
// counts the rest in its footer; an entry that leaves brings the next
// waiting one forward.
TEST_F(PopupMgrTest, AHugeFeedKeepsAHandfulOfEntriesAndCountsTheRest) {
  constexpr int kFeed = 10000;
  mgr->BeginUpdate();
  for (int i = 1; i <= kFeed; ++i) mgr->AddUpdate(Record(QStringLiteral("r%1").arg(i)));
  mgr->EndUpdate();
  TPopupForm2* form = mgr->UpdateForm();
  EXPECT_EQ(form->GetCount(), kFeed);
  // Only kPopupLiveEntries records, five here as the stack shows, get entry widgets. The footer
  // counts all records beyond the kPopupVisibleRows in view.
  ASSERT_EQ(form->List().size(), kPopupLiveEntries);
  EXPECT_EQ(form->LabelText->text(), QStringLiteral("还有%1条信息").arg(kFeed - kPopupVisibleRows));
  const auto stackIds = [form] {
    QStringList ids;
    for (int i = 0; i < form->FListContainer->GetContentLength(); ++i)
      ids << qobject_cast<TUpdateItem*>(form->FListContainer->Item(i))->ResID;
    return ids;
  };
  EXPECT_EQ(stackIds(), (QStringList{"r10000", "r9999", "r9998", "r9997", "r9996"}));

  // The top one opened: the next older one comes forward at the bottom.
  QTest::mouseClick(EntryOf<TUpdateItem>(form, "r10000")->ResName, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(opened, QStringList{"r10000"});
  EXPECT_EQ(form->GetCount(), kFeed - 1);
  EXPECT_EQ(stackIds(), (QStringList{"r9999", "r9998", "r9997", "r9996", "r9995"}));
  // The oldest record is still held: Info finds it, though Entry has none for it.
  EXPECT_EQ(form->Info(QStringLiteral("r1"))->GetResID(), QStringLiteral("r1"));
  EXPECT_EQ(form->Entry(QStringLiteral("r1")), nullptr);

  // Outside a batch a new one goes on top, and the oldest entry waits again.
  mgr->AddUpdate(Record(QStringLiteral("new")));
  // The new record tops the stack and r9995 goes back to waiting, so five entries remain and the
  // count is back at 10000.
  EXPECT_EQ(stackIds(), (QStringList{"new", "r9999", "r9998", "r9997", "r9996"}));
  EXPECT_EQ(form->GetCount(), kFeed);
  RunDeferredDeletes();
}

// The wheel scrolls the stack a row a notch; the footer asks for the whole list and leaves the records as
// they are.
TEST_F(PopupMgrTest, TheWheelScrollsTheStackByRowsAndTheFooterAsksForTheList) {
  int listShown = 0;
  mgr->OnShowList = [&] { ++listShown; };
  for (int i = 1; i <= 8; ++i) mgr->AddUpdate(Record(QStringLiteral("r%1").arg(i)));
  TPopupForm2* form = mgr->UpdateForm();
  const auto top = [form] { return qobject_cast<TUpdateItem*>(form->FListContainer->Item(0))->ResID; };
  // What the entries leave to their window (a sent event does not climb).
  const auto turn = [form](int delta) {
    const QPointF at = form->FListContainer->Item(1)->mapTo(form, QPointF(10, 10));
    // A notch is 120, and a negative delta moves toward older rows.
    QWheelEvent wheel(at, form->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form, &wheel);
  };
  // Eight records with three in view scroll at most 8 - 3 = 5 rows. So -360 from Scroll 3 stops at
  // 5 with r3 on top. Two half notches of 60 make one row back, and 1200 returns to 0 and goes no
  // further.
  struct Step {
    int delta;
    const char* top;
    int scroll;
  } steps[] = {
      {-120, "r7", 1}, {-240, "r5", 3}, {-360, "r3", 5},  // stops at the oldest three
      {60, "r3", 5},   {60, "r4", 4},                     // a touchpad's half notches add up
      {1200, "r8", 0}, {120, "r8", 0},                    // and at the newest
  };
  for (const Step& s : steps) {
    turn(s.delta);
    EXPECT_EQ(top(), QString::fromLatin1(s.top)) << s.delta;
    EXPECT_EQ(form->Scroll(), s.scroll) << s.delta;
    EXPECT_EQ(form->GetCount(), 8);
  }
  turn(-1200);
  // At the end only the oldest three stay in the container, and the footer counts the five newer
  // ones above them.
  EXPECT_EQ(form->FListContainer->GetContentLength(), 3) << "the oldest three";
  EXPECT_EQ(form->LabelText->text(), QStringLiteral("还有5条信息"));
  // A new arrival while scrolled leaves the rows in view.
  mgr->AddUpdate(Record(QStringLiteral("r9")));
  EXPECT_EQ(top(), QStringLiteral("r3"));
  // The newcomer adds one to the footer count instead.
  EXPECT_EQ(form->LabelText->text(), QStringLiteral("还有6条信息"));

  EXPECT_EQ(form->LabelText->cursor().shape(), Qt::PointingHandCursor);
  // The footer calls OnShowList, opening no record and leaving all nine in the window.
  QTest::mouseClick(form->LabelText, Qt::LeftButton);
  EXPECT_EQ(listShown, 1);
  EXPECT_EQ(form->GetCount(), 9);
  EXPECT_TRUE(opened.isEmpty());
  RunDeferredDeletes();
}

TEST_F(PopupMgrTest, ClosingAWindowEmptiesItUntilTheNextEntry) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  mgr->AddUpdate(Record(QStringLiteral("r2")));
  TPopupForm2* form = mgr->UpdateForm();
  // The close button empties and hides the window. Its entries go with the deferred deletes, after
  // which the container is empty.
  QTest::mouseClick(form->FButtonClose, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(form->GetCount(), 0);
  EXPECT_TRUE(form->List().isEmpty());
  EXPECT_FALSE(form->isVisible());
  RunDeferredDeletes();
  EXPECT_EQ(form->FListContainer->GetContentLength(), 0);

  // An id taken out by the close is accepted again and shows the window at one row.
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->GetCount(), 1);
  EXPECT_EQ(form->height(), 97);
}

TEST_F(PopupMgrTest, ClearEmptiesAndHidesEveryWindow) {
  mgr->AddUpdate(Record(QStringLiteral("u1")));
  mgr->AddWish(Record(QStringLiteral("w1")));
  mgr->AddRecommend(Record(QStringLiteral("c1")));
  // Clear inside an open batch also ends it, for the manager and for each window.
  mgr->BeginUpdate();
  mgr->Clear();
  EXPECT_FALSE(mgr->Updating());
  for (TPopupForm2* form : {mgr->UpdateForm(), mgr->WishForm(), mgr->RecommendForm()}) {
    EXPECT_EQ(form->GetCount(), 0);
    EXPECT_TRUE(form->List().isEmpty());
    EXPECT_FALSE(form->Updating());
    EXPECT_FALSE(form->isVisible());
  }
  RunDeferredDeletes();
}

TEST_F(PopupMgrTest, EntriesStillWaitingGoWithTheManager) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  QPointer<TUpdateItem> entry = EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r1"));
  QTest::mouseClick(entry->ResName, Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(entry);  // taken out, not yet destroyed
  // The manager takes the pending entry with it, with no event loop run.
  mgr.reset();
  EXPECT_FALSE(entry);
}

// Updates through the desktop's notification service ----------------------

// The user's setting in a config.ini of its own, a stand-in notification
// service on a private session bus, and the manager's notifier on that bus.
class PopupNoticeTest : public PopupMgrTest {
 protected:
  void SetUp() override {
    PopupMgrTest::SetUp();
    if (bus.Address().isEmpty()) GTEST_SKIP() << "no private session bus (dbus-daemon did not start)";
    ini = std::make_unique<TIniHelper>(test::MakeTempDir(QStringLiteral("notice")) +
                                       QStringLiteral("/config.ini"));
    cfg = std::make_unique<TConfig>(*ini);
    // The manager reads the user's setting through this hook.
    mgr->UseSystemNotification = [this] { return cfg->SystemNotification(); };
    // The notifier gets its own connection to the private bus; the notification service joins the
    // bus only in tests that call StartService.
    mgr->SetNotifier(std::make_unique<TDesktopNotifier>(bus.Connect(QStringLiteral("client"))));
  }
  void TearDown() override {
    PopupMgrTest::TearDown();
    // The service goes after the manager, which the base TearDown resets.
    service.reset();
  }
  void StartService() {
    service = std::make_unique<test::TNotificationStandIn>(bus.Address(), QStringLiteral("service"));
    ASSERT_TRUE(service->Serving());
  }

  test::TSessionBus bus;
  std::unique_ptr<test::TNotificationStandIn> service;
  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TConfig> cfg;
};

TEST_F(PopupNoticeTest, WithTheSettingOnAnUpdateIsANoticeThatOpensTheShowInsteadOfAPopUp) {
  StartService();
  ASSERT_TRUE(cfg->SetSystemNotification(true));
  // Markup in the name goes unchanged as the summary, while the body has its <, > and & escaped.
  auto record = Record(QStringLiteral("r1"), QStringLiteral("<b>琅琊榜</b> & 续"));
  record->FstrStatus = QStringLiteral("更新至 <12> & 13");
  mgr->AddUpdate(record);
  ASSERT_TRUE(WaitFor([&] { return service->Calls.size() == 1; }));
  const test::TNotifyCall call = service->Calls[0];
  EXPECT_EQ(call.appName, QStringLiteral("Zefo"));
  EXPECT_EQ(call.appIcon, QStringLiteral("zefo"));
  EXPECT_EQ(call.summary, QStringLiteral("<b>琅琊榜</b> & 续"));
  EXPECT_EQ(call.body, QStringLiteral("更新至 &lt;12&gt; &amp; 13"));
  EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("打开")}));
  // After a short pump of events the update window is still empty: the notice took the pop-up's
  // place.
  test::PumpFor(100);
  EXPECT_EQ(mgr->UpdateForm()->GetCount(), 0);
  EXPECT_FALSE(mgr->UpdateForm()->isVisible());

  // "打开": what a click on the update's entry does.
  ASSERT_TRUE(WaitFor([&] { return mgr->Notifier()->Shown().contains(QStringLiteral("r1")); }));
  // The default action calls OnId with the record's id, as a click on its entry does.
  service->InvokeAction(call.id, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringList{QStringLiteral("r1")});

  // Wishes and recommendations still pop up.
  mgr->AddWish(Record(QStringLiteral("w1")));
  mgr->AddRecommend(Record(QStringLiteral("c1")));
  EXPECT_TRUE(mgr->WishForm()->isVisible());
  EXPECT_TRUE(mgr->RecommendForm()->isVisible());
  test::PumpFor(50);
  EXPECT_EQ(service->Calls.size(), 1);

  // A user switch takes the shown notices away.
  mgr->Clear();
  // Clear closes the notice it sent, by that notice's id.
  ASSERT_TRUE(WaitFor([&] { return service->ClosedByClient == QList<uint>{call.id}; }));
  RunDeferredDeletes();
}

TEST_F(PopupNoticeTest, WithTheSettingOnAndNoServiceTheUpdatesPopUpAndThatIsLoggedOnce) {
  ASSERT_TRUE(cfg->SetSystemNotification(true));
  mgr->Notifier()->SetRetryMs(60 * 60 * 1000);  // not asked again within the test
  test::LogCapture log;
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  mgr->AddUpdate(Record(QStringLiteral("r2"), QStringLiteral("锦绣谣")));
  // With no service on the bus, both updates end up as pop-up entries.
  ASSERT_TRUE(WaitFor([&] { return mgr->UpdateForm()->GetCount() == 2; }));
  EXPECT_TRUE(mgr->UpdateForm()->isVisible());
  EXPECT_NE(EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r2")), nullptr);
  // A later update pops up at once.
  mgr->AddUpdate(Record(QStringLiteral("r3"), QStringLiteral("锦绣赋")));
  EXPECT_EQ(mgr->UpdateForm()->GetCount(), 3);
  // The missing service is logged once for three updates.
  EXPECT_EQ(log.Count(QStringLiteral("no notification service")), 1) << log.Lines().join('\n').toStdString();

  // The entry's click still opens the show.
  QTest::mouseClick(EntryOf<TUpdateItem>(mgr->UpdateForm(), QStringLiteral("r1"))->ResName, Qt::LeftButton,
                    {}, QPoint(2, 2));
  EXPECT_EQ(opened, QStringList{QStringLiteral("r1")});
  RunDeferredDeletes();
}

TEST_F(PopupNoticeTest, WithTheSettingOffAnUpdatePopsUpAndNoNoticeIsSent) {
  StartService();
  ASSERT_FALSE(cfg->SystemNotification());  // off by default
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  EXPECT_TRUE(mgr->UpdateForm()->isVisible());
  EXPECT_EQ(mgr->UpdateForm()->GetCount(), 1);
  test::PumpFor(100);
  EXPECT_TRUE(service->Calls.isEmpty());
  // With the setting off, the service is not even asked for its capabilities.
  EXPECT_EQ(service->CapabilityQuestions, 0);
}

// The manager joins the session bus only when a notice is wanted.
TEST_F(PopupMgrTest, WithoutTheSettingNoNotifierIsMade) {
  mgr->AddUpdate(Record(QStringLiteral("r1")));
  EXPECT_EQ(mgr->Notifier(), nullptr);
  EXPECT_TRUE(mgr->UpdateForm()->isVisible());
}

// The full-screen probe ---------------------------------------------------

TEST(FullScreenProbeTest, AnswersFalseWhereItCannotTell) {
  {
    // DISPLAY is set empty for this block only.
    ScopedEnv noDisplay("DISPLAY", QByteArray());
    EXPECT_FALSE(IsFullScreenActive());
  }
  EXPECT_FALSE(IsFullScreenActiveOn(QByteArray()));
  // No server listens on this display.
  EXPECT_FALSE(IsFullScreenActiveOn(":4711"));
}

// A private X server (Xvfb) on which the test plays the window manager: it
// sets the active window and that window's states.
class TPrivateX {
 public:
  // Returns false when Xvfb is missing, does not start, prints no display number within 10
  // seconds, or cannot be connected to. The destructor tidies up after any of these.
  bool Start() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return false;
    // The server picks a free display and writes its number to stdout.
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("640x480x24")});
    if (!FServer.waitForStarted(10000)) return false;
    QByteArray number;
    // The number may arrive in pieces, so output is gathered until a whole line is in.
    while (!number.contains('\n') && FServer.waitForReadyRead(10000))
      number += FServer.readAllStandardOutput();
    if (!number.contains('\n')) return false;
    Display = ":" + number.trimmed();
    Connection = xcb_connect(Display.constData(), nullptr);
    if (xcb_connection_has_error(Connection)) return false;
    Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
    return true;
  }
  // Terminate first, and kill only if the server has not ended within 5 seconds.
  ~TPrivateX() {
    if (Connection) xcb_disconnect(Connection);
    if (FServer.state() != QProcess::NotRunning) {
      FServer.terminate();
      if (!FServer.waitForFinished(5000)) FServer.kill();
      FServer.waitForFinished(5000);
    }
  }

  // Interns the atom by name, creating it if unknown since only_if_exists is 0. A missing reply
  // gives XCB_ATOM_NONE, and the reply is released with free as xcb requires.
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  // An unmapped window the size of the screen, a direct child of the root. With no window manager
  // running, the test sets its properties itself.
  xcb_window_t NewWindow() {
    const xcb_window_t w = xcb_generate_id(Connection);
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, w, Root, 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    return w;
  }
  // Writes _NET_ACTIVE_WINDOW on the root as a window manager would, then syncs so the probe sees
  // it.
  void SetActive(xcb_window_t w) {
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Root, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                        32, 1, &w);
    Sync();
  }
  // Replaces the window's whole _NET_WM_STATE list with the given atoms.
  void SetStates(xcb_window_t w, const QList<xcb_atom_t>& states) {
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.constData());
    Sync();
  }
  // A round trip: everything sent before has been applied.
  void Sync() { std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr)); }

  QByteArray Display;
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;

 private:
  QProcess FServer;
};

TEST(FullScreenProbeTest, AsksTheWindowManagerAboutTheActiveWindow) {
  TPrivateX x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb to run a private X server";
  // A bare server: no window manager has said anything.
  EXPECT_FALSE(IsFullScreenActiveOn(x.Display));

  const xcb_window_t window = x.NewWindow();
  const xcb_atom_t above = x.Atom("_NET_WM_STATE_ABOVE");
  const xcb_atom_t full = x.Atom("_NET_WM_STATE_FULLSCREEN");
  x.SetActive(window);
  // The above state alone is not full screen; the full-screen atom among the states is.
  x.SetStates(window, {above});
  EXPECT_FALSE(IsFullScreenActiveOn(x.Display));
  x.SetStates(window, {above, full});
  EXPECT_TRUE(IsFullScreenActiveOn(x.Display));
  {
    ScopedEnv display("DISPLAY", x.Display);
    EXPECT_TRUE(IsFullScreenActive());
  }
  // Another window became active; the full-screen one lies behind it.
  x.SetActive(x.NewWindow());
  EXPECT_FALSE(IsFullScreenActiveOn(x.Display));
  // With no active window the probe answers false.
  x.SetActive(XCB_WINDOW_NONE);
  EXPECT_FALSE(IsFullScreenActiveOn(x.Display));
}

}  // namespace
