// The panel and its pop-ups under real window managers (openbox, xfwm4) and
// weston's XWayland: where the manager shows them (asked of the X server, not
// the client), docking into the top edge by a drag through the manager's own
// move loop, and the strip that is left.

#include <gtest/gtest.h>

#include "ClientFixture.h"

using namespace zefo;
using test::TClientProbe;
using test::TDesktop;
using test::TWindowManager;

namespace {

constexpr int kPanelWidth = 292;
constexpr int kPanelHeight = 635;
constexpr int kPanelMargin = 25;  // from the screen's right edge
constexpr int kPopupMargin = 5;

class WindowManagerTest : public test::ClientOnDesktopTest,
                          public ::testing::WithParamInterface<TWindowManager> {
 protected:
  WindowManagerTest() : ClientOnDesktopTest(GetParam()) {}

  // Waits until the X server shows the window of that title as test wants.
  QRect WaitRect(const QString& title, const std::function<bool(const QRect&)>& test, int timeoutMs = 10000) {
    QRect r;
    WaitFor([&] { return test(r = desktop.WindowRect(title)); }, timeoutMs);
    return r;
  }
};

TEST_P(WindowManagerTest, ThePanelDocksAndThePopUpsStandWhereTheyArePut) {
  const bool westonPlacesWindows = GetParam() == TWindowManager::WestonXWayland;
  StartClient();
  QJsonObject state;
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return !FollowIds(s).isEmpty();
  })) << QJsonDocument(state).toJson().toStdString();
  const QString userId = state["userId"].toString();
  const QRect home(TDesktop::kWidth - kPanelMargin - kPanelWidth, 0, kPanelWidth, kPanelHeight);

  // The panel flush at the top right, without a frame around it. (weston
  // places every managed window itself; its XWayland cannot be told.)
  QRect panel = WaitRect(QStringLiteral("Zefo"), [](const QRect& r) { return !r.isEmpty(); });
  if (!westonPlacesWindows) {
    panel = WaitRect(QStringLiteral("Zefo"), [&](const QRect& r) { return r == home; });
    EXPECT_EQ(panel, home) << test::Name(GetParam());
  }

  // A pushed episode: its pop-up in the bottom-right corner of the screen.
  ASSERT_TRUE(service.WaitForPushLogin(userId));
  ASSERT_FALSE(service.AddNews(QStringLiteral("10012")).isEmpty());
  const QRect popup = WaitRect(QStringLiteral("有更新"), [](const QRect& r) { return !r.isEmpty(); });
  EXPECT_EQ(popup.right(), TDesktop::kWidth - kPopupMargin - 1) << test::Name(GetParam());
  EXPECT_EQ(popup.bottom(), TDesktop::kHeight - kPopupMargin - 1) << test::Name(GetParam());
  EXPECT_FALSE(popup.intersects(panel)) << "the pop-up covers the panel";
  Shot(QStringLiteral("01-popup"));
  if (westonPlacesWindows) return;

  // Dragged by its header (the manager runs the move): down, then up into
  // the top edge, where it folds away to a two-pixel strip.
  const QPoint grip = home.topLeft() + QPoint(150, 30);
  ASSERT_TRUE(desktop.Drag(grip, grip + QPoint(0, 200)));
  // (xfwm4 starts its move some pixels into the drag.)
  panel = WaitRect(QStringLiteral("Zefo"), [&](const QRect& r) { return r.top() > 100; });
  ASSERT_GT(panel.top(), 100) << "the drag did not move the panel";
  ASSERT_TRUE(desktop.Drag(grip + QPoint(0, panel.top()), grip - QPoint(0, 40)));
  ASSERT_TRUE(desktop.Xdo({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("600")}));
  const QRect strip(home.left(), 0, kPanelWidth, 2);
  panel = WaitRect(QStringLiteral("Zefo"), [&](const QRect& r) { return r == strip; });
  EXPECT_EQ(panel, strip) << "not docked away";
  Shot(QStringLiteral("02-docked-away"));

  // The pointer on the strip slides it out whole; leaving slides it away.
  ASSERT_TRUE(
      desktop.Xdo({QStringLiteral("mousemove"), QString::number(home.center().x()), QStringLiteral("0")}));
  panel = WaitRect(QStringLiteral("Zefo"), [&](const QRect& r) { return r == home; });
  EXPECT_EQ(panel, home) << "the strip did not unfold";
  Shot(QStringLiteral("03-unfolded"));
  ASSERT_TRUE(desktop.Xdo({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("600")}));
  panel = WaitRect(QStringLiteral("Zefo"), [&](const QRect& r) { return r == strip; });
  EXPECT_EQ(panel, strip) << "leaving did not fold it away";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowManagerTest,
                         ::testing::Values(TWindowManager::Openbox, TWindowManager::Xfwm4,
                                           TWindowManager::WestonXWayland),
                         [](const ::testing::TestParamInfo<TWindowManager>& info) {
                           switch (info.param) {
                             case TWindowManager::Openbox:
                               return std::string("openbox");
                             case TWindowManager::Xfwm4:
                               return std::string("xfwm4");
                             case TWindowManager::WestonXWayland:
                               return std::string("weston");
                             case TWindowManager::None:
                               break;
                           }
                           return std::string("bare");
                         });

}  // namespace
