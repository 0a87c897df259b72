// The about window: the version, the two addresses of the service
// configuration, and which address each link opens.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "TestEnv.h"
#include "shell/Defines.h"
#include "ui/maintenance/FormAbout.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

// Tests the about window against two made-up addresses placed in the environment. The fixture sets
// ZEFO_HOME_URL and ZEFO_FORUM_URL and then builds and shows a form. It replaces the form's Open
// hook with one that records each address in opened, so link clicks can be checked without a
// browser. The tests read the labels, find the logo's drawn pixels inside its band, click the
// links with and without a browser opener on PATH, and close and reshow the window.
const QString kHome = QStringLiteral("https://home.zefo.test/");
const QString kForum = QStringLiteral("https://forum.zefo.test");

class FormAboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("ZEFO_HOME_URL", kHome.toUtf8());
    qputenv("ZEFO_FORUM_URL", kForum.toUtf8());
    // Built only after both variables are set, so the form is made with these addresses in the
    // environment.
    form = std::make_unique<TAboutForm>();
    // From here on, clicks append to opened instead of reaching the machine's opener.
    form->Open = [this](const QString& url) { opened << url; };
    form->show();
  }
  void TearDown() override {
    form.reset();
    qunsetenv("ZEFO_HOME_URL");
    qunsetenv("ZEFO_FORUM_URL");
  }
  std::unique_ptr<TAboutForm> form;
  QStringList opened;
};

TEST_F(FormAboutTest, ShowsTheVersionAndTheTwoAddresses) {
  TAboutForm& f = *form;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("关于我们"));
  EXPECT_EQ(f.size(), QSize(344, 246));
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(f.FButtonMin->isVisible());
  EXPECT_FALSE(f.FButtonMax->isVisible());
  EXPECT_FALSE(f.Image2->Picture().isNull());
  EXPECT_EQ(f.Label1->text(), QStringLiteral("版本号："));
  EXPECT_FALSE(GetProductVersion().isEmpty());
  EXPECT_EQ(f.LabelVersion->text(), GetProductVersion());
  EXPECT_EQ(f.Label2->text(), QStringLiteral("主页："));
  EXPECT_EQ(f.Label3->text(), kHome);
  EXPECT_EQ(f.Label4->text(), QStringLiteral("论坛："));
  EXPECT_EQ(f.Label5->text(), kForum);
  // The plain label's text colour is the reference. Each of the four links must show a different
  // colour and a pointing hand.
  const QColor plain = f.Label1->palette().color(QPalette::WindowText);
  for (QLabel* link : {f.Label2, f.Label3, f.Label4, f.Label5}) {
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << link->objectName().toStdString();
    EXPECT_NE(link->palette().color(QPalette::WindowText), plain) << link->objectName().toStdString();
  }
  EXPECT_EQ(f.Image2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(f.LabelVersion->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(f.ImageButton1->Text(), QStringLiteral("确定"));
}

// What the logo draws stands in the middle of its band, across and down.
TEST_F(FormAboutTest, TheLogoIsCentred) {
  QWidget* band = form->findChild<QWidget*>(QStringLiteral("PanelLogo"));
  ASSERT_TRUE(band);
  EXPECT_EQ(band->geometry().center().x(), form->rect().center().x());
  const QImage shot = band->grab().toImage();
  const QColor ground = band->palette().color(QPalette::Window);
  // The bounds start inverted so that the first pixel differing from the band's ground sets all
  // four. If no pixel differs, right stays -1 and the assert below fails.
  int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) != ground) {
        left = qMin(left, x);
        right = qMax(right, x);
        top = qMin(top, y);
        bottom = qMax(bottom, y);
      }
  ASSERT_GE(right, 0) << "the logo draws nothing";
  EXPECT_GT(right - left, 40);  // the mark and the name, not a speck
  // Compares doubled centres to avoid halving. For example, width 200 with left 60 and right 139
  // gives 199 against 199, a difference of 0. The limit of 2 allows one pixel of drift.
  EXPECT_LE(qAbs((left + right) - (shot.width() - 1)), 2) << left << ".." << right;
  EXPECT_LE(qAbs((top + bottom) - (shot.height() - 1)), 2) << top << ".." << bottom;
}

// With no browser opener on the machine, each link says so in a window,
// with the address, instead of doing nothing.
TEST_F(FormAboutTest, ALinkWithoutABrowserIsExplained) {
  // A fresh form, not the fixture's, so Open is the real opener and not the recording lambda.
  TAboutForm f;  // opening addresses as the client does
  QStringList told;
  f.ShowMessage = [&](const QString& text) { told << text; };
  f.show();
  const QByteArray path = qgetenv("PATH");
  // An empty temporary folder as the only PATH entry leaves no xdg-open to find. PATH is restored
  // right after the two clicks.
  qputenv("PATH", test::MakeTempDir(QStringLiteral("nobrowser")).toUtf8());  // no xdg-open
  for (QWidget* link : {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.Label5)})
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
  qputenv("PATH", path);
  // One message per click, in click order: the home address first, then the forum.
  ASSERT_EQ(told.size(), 2);
  EXPECT_EQ(told[0], NoBrowserText(kHome));
  EXPECT_EQ(told[1], NoBrowserText(kForum));
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("无法打开网页"))) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(kHome)) << told[0].toStdString();
}

TEST_F(FormAboutTest, EachLinkOpensItsAddress) {
  TAboutForm& f = *form;
  const struct {
    QWidget* target;
    QString url;
  } links[] = {
      {f.Image2, kHome}, {f.Label2, kHome}, {f.Label3, kHome}, {f.Label4, kForum}, {f.Label5, kForum}};
  for (const auto& l : links) {
    // Cleared per link, so exactly the one left-click address is expected. The right click after
    // it must leave the count at 1.
    opened.clear();
    QTest::mouseClick(l.target, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(opened, QStringList{l.url}) << l.target->objectName().toStdString();
    // Only the left button follows a link.
    QTest::mouseClick(l.target, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(opened.size(), 1) << l.target->objectName().toStdString();
  }
  // Text that is no link opens nothing.
  opened.clear();
  QTest::mouseClick(f.LabelVersion, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseClick(f.Label1, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(f.isVisible());
}

TEST_F(FormAboutTest, OkClosesAndTheWindowCanBeShownAgain) {
  // A default-built form has a non-empty Open; the fixture's form replaces it.
  EXPECT_TRUE(static_cast<bool>(TAboutForm().Open));  // OpenUrl unless replaced
  QTest::mouseClick(form->ImageButton1, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(opened.isEmpty());
  form->show();
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace zefo
