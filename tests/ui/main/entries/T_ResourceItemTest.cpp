/*
 * Tests the resource list entries TSubsListResourceItem, TRecentResourceItem and the base
 * TResourceItem, and also TAddingItem and TLoadingItem, each built on a form template that gives
 * its parts their geometry and texts. A test builds an entry, binds a TResourceInfo record through
 * SetData, and drives it with ItemIn and ItemOut, clicks or callbacks such as OnOpen and OnFollow.
 * It then reads back the parts' geometry, visibility and texts. Posters come from files through
 * the process-wide TPosterPictures, whose decode count shows when a picture is reused.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "TestEnv.h"
#include "data/store/PosterStore.h"
#include "shell/Defines.h"
#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/PosterPictures.h"
#include "ui/main/entries/T_ResourceItem.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"

using namespace zefo;

namespace {

std::shared_ptr<TResourceInfo> Record(const QString& lastPlayed = QString(), int updates = 0) {
  auto r = std::make_shared<TResourceInfo>();
  r->FdwResID = QStringLiteral("r1");
  r->FstrResName = QStringLiteral("琅琊榜 Season 2");
  r->FstrStatus = QStringLiteral("更新至 12");
  // Written in the yyyy-MM-dd HH:mm:ss form and 180 seconds back, so the entry's relative time
  // reads 3分钟前.
  r->FstrUpdateTime =
      QDateTime::currentDateTime().addSecs(-180).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  r->FPlayStatus = psUpdating;
  r->FUpdateCount = updates;
  r->FLastPlayedEp = lastPlayed;
  return r;
}

class ResourceItemTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test starts from an untouched template.
  TResourceListItemForm form;
};

TEST_F(ResourceItemTest, PartsSitWhereTheTemplatePutsThem) {
  // Built with no record bound: the parts stand as the template sets them, and the name label
  // stays empty.
  TSubsListResourceItem item(nullptr, &form);
  EXPECT_EQ(item.size(), QSize(278, 74));
  // Mask sits one pixel right of Poster (9 against 8). The badge circle NumBG and its glyph Num
  // share one 16 x 16 square at (44, 7), which overlaps the poster's right edge at 8 + 48 = 56.
  struct Case {
    QWidget* part;
    QRect geometry;
  } cases[] = {
      {item.Poster, {8, 5, 48, 64}},  {item.Mask, {9, 5, 48, 64}},      {item.NumBG, {44, 7, 16, 16}},
      {item.Num, {44, 7, 16, 16}},    {item.Follow, {229, 10, 40, 16}}, {item.Play, {226, 46, 21, 20}},
      {item.Next, {253, 46, 22, 20}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.part, nullptr);
    EXPECT_EQ(c.part->geometry(), c.geometry) << c.part->objectName().toStdString();
  }
  EXPECT_EQ(item.ResName->x(), 62);
  EXPECT_EQ(item.Status->pos(), QPoint(62, 47));
  EXPECT_EQ(item.Status2->geometry().right() + 1, 270);
  EXPECT_EQ(item.Num->text(), QStringLiteral("新"));
  EXPECT_EQ(item.Play->toolTip(), QStringLiteral("播放这一集"));
  EXPECT_TRUE(item.ResName->text().isEmpty());
}

TEST_F(ResourceItemTest, TheNewBadgeGlyphStaysInsideItsCircle) {
  TSubsListResourceItem item(nullptr, &form);
  item.SetData(Record(QString(), 1));
  ASSERT_TRUE(item.Num->isVisibleTo(&item));
  EXPECT_EQ(item.Num->geometry(), item.NumBG->geometry());
  // Every pixel of the glyph's ink lies within the circle.
  QImage ink(item.Num->size(), QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  item.Num->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
  const QRectF circle = item.NumBG->geometry();
  // Both rectangles are (44, 7, 16, 16), so the centre in Num's own coordinates is (52, 15) - (44,
  // 7) = (8, 8), and the radius is 8.
  const QPointF centre = circle.center() - QPointF(item.Num->pos());
  const double radius = item.NumBG->width() / 2.0;
  int inked = 0;
  for (int y = 0; y < ink.height(); ++y)
    for (int x = 0; x < ink.width(); ++x) {
      // Faint edge pixels below alpha 64 are skipped, and each inked pixel is measured from its
      // centre, hence the 0.5.
      if (qAlpha(ink.pixel(x, y)) < 64) continue;
      ++inked;
      EXPECT_LE(std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()), radius) << x << "," << y;
    }
  // Requiring more than 10 inked pixels keeps an empty rendering from passing the distance check.
  EXPECT_GT(inked, 10) << "the glyph is drawn";
}

// ItemIn and ItemOut switch the background between E0E0E0 and white for every record. Play and
// Next appear only with a last-played episode, and ItemOut hides them again.
TEST_F(ResourceItemTest, PlayAndNextShowOnlyForARecordWithALastPlayedEpisode) {
  struct Case {
    QString lastPlayed;
    bool buttons;
  } cases[] = {{QString(), false}, {QStringLiteral("第3集"), true}};
  for (const Case& c : cases) {
    TSubsListResourceItem item(nullptr, &form);
    item.SetData(Record(c.lastPlayed));
    item.ItemIn();
    EXPECT_EQ(item.Play->isVisibleTo(&item), c.buttons);
    EXPECT_EQ(item.Next->isVisibleTo(&item), c.buttons);
    EXPECT_EQ(item.Color(), QColor(0xE0, 0xE0, 0xE0));
    item.ItemOut();
    EXPECT_FALSE(item.Play->isVisibleTo(&item));
    EXPECT_EQ(item.Color(), QColor(Qt::white));
  }
}

TEST_F(ResourceItemTest, BadgeShowsUnreadUpdatesUntilMarkedRead) {
  TSubsListResourceItem item(nullptr, &form);
  auto record = Record(QString(), 3);
  item.SetData(record);
  EXPECT_TRUE(item.NumBG->isVisibleTo(&item));
  EXPECT_TRUE(item.Num->isVisibleTo(&item));
  EXPECT_EQ(item.Status->text(), QStringLiteral("更新至 12"));
  EXPECT_EQ(item.Status2->text(), QStringLiteral("3分钟前"));
  // The count is cleared on the record the test still holds, so the entry works on the shared
  // record, not on a copy.
  item.MarkAsRead();
  EXPECT_EQ(record->FUpdateCount, 0);
  EXPECT_FALSE(item.NumBG->isVisibleTo(&item));
  EXPECT_FALSE(item.Num->isVisibleTo(&item));
}

TEST_F(ResourceItemTest, LastPlayedEpisodeIsShortenedInTheListsButNotInTheBase) {
  // The subscription list shows the last-played text only between ItemIn and ItemOut, and the
  // recent list from SetData on. Both keep the label, a space and the first eight characters of
  // the episode text, and hide Status2. The base entry joins the label and the whole text with no
  // space.
  const QString episode = QStringLiteral("2026-12-01 第1024期 特别篇");
  TSubsListResourceItem subs(nullptr, &form);
  subs.SetData(Record(episode));
  subs.ItemIn();
  EXPECT_EQ(subs.Status->text(), QStringLiteral("上次看到 2026-12-"));
  EXPECT_FALSE(subs.Status2->isVisibleTo(&subs));
  subs.ItemOut();
  EXPECT_EQ(subs.Status->text(), QStringLiteral("更新至 12"));
  EXPECT_TRUE(subs.Status2->isVisibleTo(&subs));

  TRecentResourceItem recent(nullptr, &form);
  recent.SetData(Record(episode));
  EXPECT_EQ(recent.Status->text(), QStringLiteral("上次看到 2026-12-"));
  EXPECT_FALSE(recent.Status2->isVisibleTo(&recent));

  TResourceItem base(nullptr, &form);
  base.SetData(Record(episode));
  EXPECT_EQ(base.Status->text(), QStringLiteral("上次看到") + episode);
}

// Only psUpdating and psEnd records get a relative time in Status2.
TEST_F(ResourceItemTest, RelativeTimeOnlyForUpdatingOrEndedResources) {
  struct Case {
    TPlayStatus status;
    bool shown;
  } cases[] = {{psUpdating, true}, {psEnd, true}, {psNotReleased, false}, {psUndefined, false}};
  for (const Case& c : cases) {
    TSubsListResourceItem item(nullptr, &form);
    auto r = Record();
    r->FPlayStatus = c.status;
    item.SetData(r);
    EXPECT_EQ(!item.Status2->text().isEmpty(), c.shown) << int(c.status);
  }
}

TEST_F(ResourceItemTest, UpdateTimeOrdersByTheRecordsKeyOrSortsFirst) {
  TSubsListResourceItem item(nullptr, &form);
  auto r = Record();
  r->FstrUpdateTime = QStringLiteral("2026-3-4 5:06:07");
  item.SetData(r);
  // A date and time without leading zeros gives the same key as the zero-padded form.
  EXPECT_EQ(item.UpdateTimeKey(), UpdateTimeKey(QStringLiteral("2026-03-04 05:06:07")));
  // The record is changed after SetData and the key follows, so UpdateTimeKey reads the bound
  // record on every call. Text that does not parse yields kUnparsedTimeKey.
  r->FstrUpdateTime = QStringLiteral("不是时间");
  EXPECT_EQ(item.UpdateTimeKey(), kUnparsedTimeKey);
}

// OnFollow gets the bound record itself. After it the entry counts as followed and hides its
// switch, and the second FollowSwitchClick calls OnNoFollow instead of OnFollow.
TEST_F(ResourceItemTest, FollowSwitchFollowsOnceThenAsksToStop) {
  TRecentResourceItem item(nullptr, &form);
  auto r = Record();
  item.SetData(r);
  int follows = 0, stops = 0;
  item.OnFollow = [&](const IResourceInfoPtr& info) {
    ++follows;
    EXPECT_EQ(info, r);
  };
  item.OnNoFollow = [&](const IResourceInfoPtr&) { ++stops; };
  item.ItemIn();
  EXPECT_TRUE(item.Follow->isVisibleTo(&item)) << "a recent entry offers to follow";
  item.FollowSwitchClick();
  EXPECT_EQ(follows, 1);
  EXPECT_TRUE(item.Followed());
  EXPECT_FALSE(item.Follow->isVisibleTo(&item));
  item.FollowSwitchClick();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(follows, 1);
}

TEST_F(ResourceItemTest, ClicksOpenPlayOrPlayNext) {
  TSubsListResourceItem item(nullptr, &form);
  item.SetData(Record(QStringLiteral("第3集")));
  QStringList events;
  item.OnOpen = [&](const IResourceInfoPtr&) { events << QStringLiteral("open"); };
  item.OnPlay = [&](const IResourceInfoPtr&) { events << QStringLiteral("play"); };
  item.OnNext = [&](const IResourceInfoPtr&) { events << QStringLiteral("next"); };
  item.show();
  item.ItemIn();
  // Name and poster both call OnOpen, while Play and Next each call their own handler, in the
  // order clicked.
  QTest::mouseClick(item.ResName, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(item.Poster, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(item.Play, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(item.Next, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(events, (QStringList{"open", "open", "play", "next"}));
}

// Each case first shows a good poster, then binds a file that is not a picture. The record's path
// is cleared every time, but the file is deleted only when it lies inside GetPosterDir; a path
// that leaves the folder through .. counts as outside.
TEST_F(ResourceItemTest, BrokenPosterIsForgottenAndDeletedOnlyInsideThePosterFolder) {
  const QString good = GetPosterDir() + QStringLiteral("r1.png");
  {
    QPixmap p(48, 64);
    p.fill(Qt::blue);
    ASSERT_TRUE(p.save(good));
  }
  const QString outside = test::MakeTempDir(QStringLiteral("elsewhere"));
  const struct {
    const char* name;
    QString path;
    bool deleted;
  } cases[] = {
      {"inside", GetPosterDir() + QStringLiteral("r2.jpg"), true},
      {"outside", outside + QStringLiteral("/notes.txt"), false},
      {"climbing out", GetPosterDir() + QStringLiteral("../config.ini"), false},
  };
  for (const auto& c : cases) {
    {
      QFile f(c.path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
      f.write("not a picture");
    }
    TSubsListResourceItem item(nullptr, &form);
    auto r = Record();
    r->FstrLocalPic = good;
    item.SetData(r);
    EXPECT_EQ(item.Poster->Picture().toImage().pixelColor(1, 1), QColor(Qt::blue)) << c.name;
    r->FstrLocalPic = c.path;
    item.SetData(r);
    EXPECT_EQ(QFileInfo::exists(c.path), !c.deleted) << c.name;
    EXPECT_TRUE(r->FstrLocalPic.isEmpty()) << c.name;
  }
}

// Entries are reused for other records as the list scrolls: nothing of the
// record shown before may stay, and a poster is decoded once.
TEST_F(ResourceItemTest, AReusedEntryShowsOnlyTheRecordItIsBoundTo) {
  const QString posterFile = GetPosterDir() + QStringLiteral("p1.png");
  {
    QPixmap p(300, 400);
    p.fill(Qt::red);
    ASSERT_TRUE(p.save(posterFile));
  }
  TSubsListResourceItem item(nullptr, &form);
  // The template's own picture, to compare with once a record without a poster is bound.
  const QImage blank = item.Poster->Picture().toImage();
  auto withPoster = Record();
  withPoster->FstrLocalPic = posterFile;
  auto without = Record();
  without->FdwResID = QStringLiteral("r2");
  without->FPlayStatus = psNotReleased;
  without->FstrStatus = QStringLiteral("即将上映");
  // Decodes counts for the whole process, so the test compares against the value read before its
  // own bindings.
  const int decodes = TPosterPictures::Instance().Decodes();
  item.SetData(withPoster);
  EXPECT_EQ(item.Poster->Picture().toImage().pixelColor(5, 5), QColor(Qt::red));
  // The 300 x 400 file is kept at most 48 device-independent pixels wide, the poster box width,
  // not at full size.
  EXPECT_LE(item.Poster->Picture().deviceIndependentSize().width(), 48) << "kept scaled, not full size";
  EXPECT_FALSE(item.Status2->text().isEmpty());
  item.SetData(without);
  EXPECT_EQ(item.Poster->Picture().toImage(), blank) << "the template's picture again";
  EXPECT_TRUE(item.Status2->text().isEmpty()) << "no time of the record before";
  EXPECT_EQ(item.ResID, QStringLiteral("r2"));
  item.SetData(withPoster);
  item.SetData(without);
  item.SetData(withPoster);
  // Three bindings of the same poster cost a single decode, the first; the later ones reuse the
  // decoded picture.
  EXPECT_EQ(TPosterPictures::Instance().Decodes(), decodes + 1);
}

// The pointer is read from the X server only while it is over one of the
// client's windows (each reading is a round trip); elsewhere it reads as a
// point outside every window, so an entry that moved under it does not
// light up.
TEST_F(ResourceItemTest, ThePointerIsReadOnlyOverTheClientsWindows) {
  TSubsListResourceItem item(nullptr, &form);
  item.SetData(Record());
  item.move(40, 40);
  item.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
  const struct {
    const char* name;
    QPoint at;  // in the entry
    bool over;
  } cases[] = {{"over the entry", {20, 20}, true}, {"beside the window", {item.width() + 100, 20}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QCursor::setPos(item.mapToGlobal(c.at));  // the offscreen platform sends the enter and leave
    QCoreApplication::processEvents();
    EXPECT_EQ(item.underMouse(), c.over);
    // CursorPos is static: over the entry's window it returns QCursor::pos(), and elsewhere it
    // returns a point off the primary screen.
    const QPoint read = TResourceItem::CursorPos();
    if (c.over)
      EXPECT_EQ(read, QCursor::pos());
    else
      EXPECT_FALSE(QGuiApplication::primaryScreen()->geometry().contains(read))
          << read.x() << "," << read.y();
    // RefreshHover lights the entry only when the read point lies over it, so the colour stays
    // white once the pointer is beside the window.
    item.RefreshHover();
    EXPECT_EQ(item.Color() != QColor(Qt::white), c.over);
  }
}

// Three parts and the entry's own area each take one click, and each runs OnClick once, four calls
// in all.
TEST(AddingItem, ClickOnAnyPartRunsTheEntryClickOnce) {
  TAddingItemForm form;
  TAddingItem item(nullptr, &form);
  EXPECT_EQ(item.size(), QSize(330, 74));
  EXPECT_EQ(item.lbl1->text(), QStringLiteral("添加资源"));
  EXPECT_EQ(item.Label1->text(), QStringLiteral("第一时间获得更新提醒"));
  EXPECT_FALSE(item.img1->isVisibleTo(&item));
  int clicks = 0;
  item.OnClick = [&] { ++clicks; };
  item.show();
  item.ApplyEvent();
  for (QWidget* part : {static_cast<QWidget*>(item.lbl1), static_cast<QWidget*>(item.Image2),
                        static_cast<QWidget*>(item.Label1)})
    QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(300, 70));
  EXPECT_EQ(clicks, 4);
}

TEST(LoadingItem, ShowsTheAnimationAndTheText) {
  TLoadingForm form;
  TLoadingItem item(nullptr, &form);
  EXPECT_EQ(item.size(), QSize(280, 259));
  item.SetText(QStringLiteral("正在获取版本信息..."));
  EXPECT_EQ(item.FLabel->text(), QStringLiteral("正在获取版本信息..."));
  EXPECT_EQ(item.FImg->geometry(), QRect(120, 104, 43, 11));
}

}  // namespace
