/*
 * Tests the skinned controls through their public state and by rendering them into QImages. The
 * tests cover which picture a button or check box shows for its status, how a switch treats an
 * index out of range, the rectangle QualityImage draws into and when it rescales, and the vertical
 * scroll bar's clamping, stepping and dragging. They also cover the label callbacks and that texts
 * and tooltips stay plain text. Pictures are compared by cacheKey, so a check proves the very
 * pixmap that was set is the one shown, not just one of the same colour.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "shell/Delays.h"
#include "ui/widgets/ColoredLabel.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PlainText.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/VScrollBar.h"

using namespace zefo;

namespace {

QPixmap Solid(int w, int h, QColor c) {
  QPixmap p(w, h);
  p.fill(c);
  return p;
}

TEST(ImageButton, PicksThePictureOfItsStatusFallingBackToNormal) {
  TImageButton button;
  button.resize(40, 20);
  const QPixmap normal = Solid(40, 20, Qt::red), hover = Solid(40, 20, Qt::green),
                disable = Solid(40, 20, Qt::gray);
  button.SetImgNormal(normal);
  button.SetImgHover(hover);
  button.SetImgDisable(disable);
  button.show();
  QSignalSpy clicks(&button, &TImageButton::Clicked);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(button.Status(), ibsPressed);
  // No pressed picture was set, so the pressed status falls back to the normal one.
  EXPECT_EQ(button.CurrentPicture().cacheKey(), normal.cacheKey()) << "no pressed picture: normal";
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(button.Status(), ibsNormal);
  // After a press and release at the same point, the status is normal again and Clicked has been
  // emitted exactly once.
  EXPECT_EQ(clicks.count(), 1);

  QTest::mouseMove(&button, QPoint(6, 6));
  EXPECT_EQ(button.Status(), ibsHover);
  EXPECT_EQ(button.CurrentPicture().cacheKey(), hover.cacheKey());

  button.setEnabled(false);
  // Disabling switches at once to the disable picture, with no mouse event needed.
  EXPECT_EQ(button.CurrentPicture().cacheKey(), disable.cacheKey());
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_NE(button.Status(), ibsPressed) << "a disabled button ignores the mouse";
}

TEST(ImageSwitch, OutOfRangeShowsNoPictureButStillTheCaption) {
  TImageSwitch sw;
  sw.resize(60, 30);
  // Six pictures fill indexes 0 to 5.
  for (int i = 0; i < 6; ++i) sw.SetImg(i, Solid(60, 30, QColor(40 * i, 0, 0)));
  for (int n : {-5, 6, 100}) {
    sw.SetActiveImg(n);
    // -5, 6 and 100 all fall outside 0..5, and each reads back as -1 rather than being clamped.
    EXPECT_EQ(sw.ActiveImg(), -1) << n;
  }
  sw.SetActiveImg(5);
  EXPECT_EQ(sw.ActiveImg(), 5);
  // 6 is out of range again, so the render below has a caption but no picture.
  sw.SetActiveImg(6);
  sw.SetText(QStringLiteral("更新"));
  QImage image(sw.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  sw.render(&image);
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
  EXPECT_GT(inked, 0) << "the caption is drawn";
  // A full 60x30 picture would ink all 1800 pixels. The caption alone stays under the 900 of half.
  EXPECT_LT(inked, image.width() * image.height() / 2) << "but no picture";
}

TEST(ImgCheckBox, ClickTogglesAndRaisesOnChange) {
  TImgCheckBox box;
  box.resize(100, 20);
  const QPixmap unchecked = Solid(16, 16, Qt::white), checked = Solid(16, 16, Qt::black),
                checkedHover = Solid(16, 16, Qt::blue);
  box.SetImgUnchecked(unchecked);
  box.SetImgChecked(checked);
  box.SetImgCheckedHover(checkedHover);
  box.SetTextOffsetX(3);
  box.SetTextOffsetY(2);
  int changes = 0;
  box.OnChange = [&](TImgCheckBox* sender) {
    ++changes;
    EXPECT_EQ(sender, &box);
  };
  box.show();
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(changes, 1);
  // x adds the 16-pixel picture width and the 3-pixel offset to a further 10; y is just the
  // 2-pixel vertical offset.
  EXPECT_EQ(box.TextOrigin(), QPoint(16 + 3 + 10, 2));
  // The enter event is sent directly, with no real cursor. While checked and hovered, the box
  // shows its checked-hover picture.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(&box, &enter);
  EXPECT_EQ(box.CurrentPicture().cacheKey(), checkedHover.cacheKey());
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(box.Checked());
  // Unchecking while still hovered finds no unchecked-hover picture, so the box falls back to the
  // unchecked one.
  EXPECT_EQ(box.CurrentPicture().cacheKey(), unchecked.cacheKey()) << "no unchecked-hover picture";
  EXPECT_EQ(changes, 2);
}

TEST(QualityImage, DrawingRectangleFollowsTheSizingRules) {
  // Worked cases: 300x200 proportional in 120x160 scales by 0.4 to 120x80, and centring puts its
  // top at (160 - 80) / 2 = 40. 200x300 in 160x120 scales to 80x120, with its left at 40. The
  // 100x100 picture in 50x80 shrinks to 50x50.
  struct Case {
    QSize picture, client;
    bool stretch, proportional, center;
    QRect expected;
  } cases[] = {
      {{300, 200}, {120, 160}, false, true, false, {0, 0, 120, 80}},
      {{300, 200}, {120, 160}, false, true, true, {0, 40, 120, 80}},
      {{200, 300}, {160, 120}, false, true, true, {40, 0, 80, 120}},
      {{300, 200}, {120, 160}, true, false, false, {0, 0, 120, 160}},
      {{50, 40}, {120, 160}, false, true, false, {0, 0, 50, 40}},
      {{50, 40}, {120, 160}, false, false, true, {35, 60, 50, 40}},
      {{50, 40}, {120, 160}, true, true, false, {0, 0, 120, 96}},
      {{100, 100}, {50, 80}, false, true, false, {0, 0, 50, 50}},
  };
  // A 50x40 picture that is proportional without stretch is not enlarged. With stretch as well it
  // grows by 2.4 to 120x96. Centred without scaling, it sits at (120 - 50) / 2 = 35 and (160 - 40)
  // / 2 = 60.
  for (const Case& c : cases)
    EXPECT_EQ(TQualityImage::DrawingRect(c.picture, c.client, c.stretch, c.proportional, c.center),
              c.expected)
        << c.picture.width() << "x" << c.picture.height() << " in " << c.client.width() << "x"
        << c.client.height();
}

TEST(QualityImage, ScalesOncePerChangeAndPaintingReusesIt) {
  TQualityImage image;
  image.resize(120, 160);
  image.SetProportional(true);
  image.SetCenter(true);
  image.SetPicture(Solid(300, 200, Qt::darkCyan));
  const int before = image.RebuildCount();
  ASSERT_FALSE(image.PreScaled().isNull());
  const int rebuilds = image.RebuildCount();
  // The resize and the three setters before PreScaled() add up to one rebuild, done when the
  // scaled image is first asked for.
  EXPECT_EQ(rebuilds, before + 1) << "the changes are scaled once, when needed";
  EXPECT_EQ(image.PreScaled().deviceIndependentSize().toSize(), QSize(120, 80));
  EXPECT_EQ(image.DrawingRect(), QRect(0, 40, 120, 80));
  QImage target(image.size(), QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  // Rendering twice must reuse the scaled image.
  image.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
  image.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.RebuildCount(), rebuilds) << "painting does not scale again";
  // The centred picture spans y 40 to 119, so y 20 lies above it and stays transparent, while y 80
  // lies inside it.
  EXPECT_EQ(QColor::fromRgba(target.pixel(60, 20)).alpha(), 0) << "above the centred picture";
  EXPECT_EQ(QColor(target.pixel(60, 80)), QColor(Qt::darkCyan));
  image.SetQuality(TQualityImage::Invalid);
  // The Invalid quality mode makes PreScaled() null.
  EXPECT_TRUE(image.PreScaled().isNull()) << "the invalid mode keeps no image";
}

class ScrollBarTest : public ::testing::Test {
 protected:
  // The 10-high up and down buttons leave a middle area of 200 - 20 = 180. The three 4-high thumb
  // pictures give the thumb a 12-pixel minimum. m_OnScroll records every position the bar reports.
  void SetUp() override {
    bar.resize(10, 200);
    bar.SetPicture(TVScrollBar::UpButton, TVScrollBar::Normal, Solid(10, 10, Qt::black));
    bar.SetPicture(TVScrollBar::DownButton, TVScrollBar::Normal, Solid(10, 10, Qt::black));
    for (auto part : {TVScrollBar::ThumbUpper, TVScrollBar::ThumbMid, TVScrollBar::ThumbLower})
      bar.SetPicture(part, TVScrollBar::Normal, Solid(10, 4, Qt::gray));
    bar.m_OnScroll = [this](TVScrollBar*, int& p) { reported.push_back(p); };
  }
  TVScrollBar bar;
  std::vector<int> reported;
};

TEST_F(ScrollBarTest, PositionIsClampedAndAlwaysReported) {
  struct Case {
    int set, expected;
  } cases[] = {{400, 285}, {285, 285}, {-3, 0}, {100, 100}, {100, 100}};
  for (const Case& c : cases) {
    reported.clear();
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.expected) << c.set;
    EXPECT_EQ(reported, std::vector<int>{c.expected}) << c.set;
  }
  reported.clear();
  bar.SetMax(50);
  // Position 100 is clamped to 50 - 15 = 35 under the new max and reported once.
  EXPECT_EQ(bar.Position(), 35) << "setting max re-applies the position";
  EXPECT_EQ(reported, std::vector<int>{35});
  reported.clear();
  bar.SetMin(10);
  bar.SetPageSize(20);
  EXPECT_TRUE(reported.empty()) << "min and page only recompute";
}

TEST_F(ScrollBarTest, ThumbGeometry) {
  // Middle area 180 high; thumb = 180 * 15 / 300 = 9, below the 12 of its
  // pictures, so 12.
  bar.SetPosition(0);
  EXPECT_EQ(bar.MiddleBgRect(), QRect(0, 10, 10, 180));
  EXPECT_EQ(bar.ThumbTrackRect(), QRect(0, 10, 10, 12));
  bar.SetPosition(285);
  // At the last position the thumb ends exactly at the middle area's bottom and never runs into
  // the down button.
  EXPECT_EQ(bar.ThumbTrackRect().bottom(), bar.MiddleBgRect().bottom()) << "kept inside the middle area";
  bar.SetPageSize(150);
  bar.SetPosition(75);
  // 180 * 150 / 300 = 90 high; top = 10 + 75 * 90 / 150 = 55.
  EXPECT_EQ(bar.ThumbTrackRect(), QRect(0, 55, 10, 90));
}

TEST_F(ScrollBarTest, ThumbFillingTheMiddleCannotBeDragged) {
  bar.SetPageSize(300);
  bar.SetPosition(0);
  // A page of 300 covers the whole range, so the thumb fills the whole middle area.
  EXPECT_EQ(bar.ThumbTrackRect(), bar.MiddleBgRect());
  bar.show();
  reported.clear();
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 50));
  QTest::mouseMove(&bar, QPoint(5, 150));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 150));
  // A press and drag on a thumb filling the middle area leaves the position at 0.
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(ScrollBarTest, ButtonsAndBackgroundStepAndDragMoves) {
  bar.SetPageSize(150);
  bar.SetPosition(0);
  bar.show();
  struct Case {
    QPoint at;
    // The middle area runs from y 10 to 189. With a page of 150 the thumb is 90 high: at position
    // 0 it spans 10 to 99, so y 180 is below it. At 150 its top is 10 + 150 * 90 / 150 = 100, so y
    // 15 is above it. The page up from 150 lands on 0.
    int start, expected;
  } cases[] = {
      {{5, 195}, 0, 1},    // down button
      {{5, 5}, 10, 9},     // up button
      {{5, 180}, 0, 150},  // background below the thumb: a page down
      {{5, 15}, 150, 0},   // background above the thumb: a page up
  };
  for (const Case& c : cases) {
    bar.SetPosition(c.start);
    QTest::mousePress(&bar, Qt::LeftButton, {}, c.at);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, c.at);
    EXPECT_EQ(bar.Position(), c.expected) << c.at.y();
  }
  // Drag: thumb 90 high in a 180 area, range 150: 30 pixels move 50.
  bar.SetPosition(0);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 20));
  QTest::mouseMove(&bar, QPoint(5, 50));
  // 30 pixels times 150 / 90 gives 50, and the position updates during the move, before the
  // release.
  EXPECT_EQ(bar.Position(), 50);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 50));
}

TEST(ColoredLabel, SelectingRaisesOnSelected) {
  TColoredLabel label;
  int selected = 0, clicked = 0;
  label.FOnSelected = [&](TColoredLabel*) { ++selected; };
  label.OnClick = [&](TColoredLabel*) { ++clicked; };
  label.SetSelected(false);
  label.SetSelected(true);
  // Of the two SetSelected calls, only one raises FOnSelected, and the label ends up selected.
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(label.Selected());
  label.resize(40, 20);
  label.show();
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(3, 3));
  // A click raises OnClick exactly once.
  EXPECT_EQ(clicked, 1);
}

// Labels and tooltips of the skinned controls show the characters they are
// given: text from the service is never taken for markup.
TEST(PlainText, ControlsAndToolTipsShowTheirTextAsItIs) {
  TColoredLabel colored;
  TImageButton button;
  TImageSwitch toggle;
  // The button and the switch are taken as QLabel*, and each must use Qt::PlainText.
  for (QLabel* label : std::initializer_list<QLabel*>{&colored, &button, &toggle})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->metaObject()->className();

  const struct {
    const char* text;
  } cases[] = {{""}, {"更新至12集"}, {"a < b & c"}, {"<b>BOLD</b>"}, {"<img src=\"/dev/zero\">"}, {"&lt;"}};
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const QString tip = PlainToolTip(text);
    // What Qt draws of the tooltip: rich text when it looks like markup.
    QString shown = tip;
    // Qt::mightBeRichText is the test Qt applies to a tooltip. When it holds, the tip is parsed as
    // HTML and its plain text compared, so PlainToolTip must escape anything that would otherwise
    // be read as markup.
    if (Qt::mightBeRichText(tip)) {
      QTextDocument doc;
      doc.setHtml(tip);
      shown = doc.toPlainText();
    }
    EXPECT_EQ(shown, text) << c.text;
  }
}

}  // namespace
