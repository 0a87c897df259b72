// A user's day with the real client on a real X server (Xvfb) under a real
// window manager (openbox) against the reference service: the client is
// driven through the X server's mouse and keyboard at the places its own
// widgets report, and a screenshot of every step is kept in
// e2e-shots/AUsersDay/ beside the test.

#include <gtest/gtest.h>

#include "ClientFixture.h"

using namespace zefo;
using test::TClientProbe;

namespace {

class DayWalkTest : public test::ClientOnDesktopTest {
 protected:
  DayWalkTest() : ClientOnDesktopTest(test::TWindowManager::Openbox) {}

  // The watch-progress reports the service received, their query texts.
  QStringList Progress() {
    QStringList reports;
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QLatin1String("/play/progress")) reports << r.query + QString::fromUtf8(r.body);
    return reports;
  }
};

TEST_F(DayWalkTest, AUsersDay) {
  const QString hlm = QStringLiteral("10012");  // 红楼梦, followed from the start
  QJsonObject state;

  // First start: an anonymous id, the beginner's guide in the library
  // window, and the service's starter list.
  QProcess* client = &StartClient();
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return HasWindow(s, QStringLiteral("ResourceForm")) && FollowIds(s).size() == 8;
  })) << QJsonDocument(state).toJson().toStdString();
  const QString userId = state["userId"].toString();
  EXPECT_EQ(userId.size(), 32);
  EXPECT_TRUE(ConfigText().contains(userId));
  Shot(QStringLiteral("01-first-start"));

  // Follow a show from the guide's cards, with the keyboard: from the top
  // of the page, the fourth button is the first show not followed yet; the
  // eighth stop is "开始使用", which closes the window.
  const QRect guide = WaitWhere(QStringLiteral("ResourceForm"));
  // The guide stands clear of the panel, its close button with it.
  const QRect panel = WaitWhere(QStringLiteral("MainForm"));
  EXPECT_FALSE(panel.isEmpty());
  EXPECT_FALSE(guide.intersects(panel))
      << "guide at " << guide.x() << "," << guide.y() << ", panel at " << panel.x() << "," << panel.y();
  const auto pressFromTop = [&](int tabs) {
    desktop.ClickAt(guide.topLeft() + QPoint(12, 40));
    for (int i = 0; i < tabs; ++i) desktop.Key(QStringLiteral("Tab"));
    desktop.Key(QStringLiteral("Return"));
  };
  const QString picked = QStringLiteral("10013");
  bool followed = false;
  for (int attempt = 0; attempt < 3 && !followed; ++attempt) {
    pressFromTop(4);  // the page may still be loading: try again
    followed = WaitState([&](const QJsonObject& s) { return FollowIds(s).contains(picked); }, 15000);
  }
  ASSERT_TRUE(followed) << "following from the guide page did not reach the list";
  Shot(QStringLiteral("02-followed-from-guide"));
  pressFromTop(8);
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("ResourceForm")); }));
  state = TClientProbe::State();

  // The panel dragged by its header (through the manager's move loop) to a
  // place of the user's, which the next start keeps.
  const QRect home = desktop.WindowRect(QStringLiteral("Zefo"));
  ASSERT_FALSE(home.isEmpty());
  const QPoint grip = home.topLeft() + QPoint(150, 30);
  ASSERT_TRUE(desktop.Drag(grip, grip + QPoint(-20, 120)));
  QRect placed;
  ASSERT_TRUE(WaitFor([&] { return (placed = desktop.WindowRect(QStringLiteral("Zefo"))).top() > 60; }));

  // Restart: the cached list at once, while the service holds its reply;
  // then the service's, which gained a show meanwhile.
  ASSERT_TRUE(TClientProbe::Ask(kMsgQuit).has_value());
  ASSERT_TRUE(client->waitForFinished(15000));
  EXPECT_EQ(client->exitCode(), 0);
  const QStringList cached = Sorted(FollowIds(state));
  QStringList follows = cached;
  follows << QStringLiteral("10007");
  ASSERT_TRUE(service.SetFollows(userId, follows));
  // The cache shows before the follow list is asked for, and the service
  // then holds its reply for 15 s: the cached list stays that long however
  // slowly the client starts.
  // The version check, which comes first, is held as well: the cached list
  // does not wait for it either.
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), test::Delayed(8000, 1)));
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Delayed(15000, 1)));
  client = &StartClient();
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return Sorted(FollowIds(s)) == cached; }, 40000))
      << "the cached list did not show before the service answered: "
      << QJsonDocument(TClientProbe::State()).toJson().toStdString();
  EXPECT_TRUE(WaitFor([&] {
    return desktop.WindowRect(QStringLiteral("Zefo")).topLeft() == placed.topLeft();
  })) << "the panel did not open where the user left it";
  Shot(QStringLiteral("03-restart-cached"));
  ASSERT_TRUE(
      WaitState([&](const QJsonObject& s) { return FollowIds(s).contains(QStringLiteral("10007")); }, 40000));

  // A pushed new episode: the show on top with its badge, the tray's sign,
  // and the pop-up.
  ASSERT_TRUE(service.WaitForPushLogin(userId));
  const int before = Unread(TClientProbe::State(), hlm);
  ASSERT_FALSE(service.AddNews(hlm).isEmpty());
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return FollowIds(s).value(0) == hlm && Unread(s, hlm) == before + 1 && s["traySign"].toInt() == 1 &&
           HasWindow(s, QStringLiteral("PopupForm2"));
  })) << QJsonDocument(state).toJson().toStdString();
  Shot(QStringLiteral("04-pushed-episode"));

  // Its pop-up entry opens the show, marked read.
  ASSERT_TRUE(Click(QStringLiteral("PopupForm2/lbl1~红楼梦")));
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return HasWindow(s, QStringLiteral("DetailForm2")) && Unread(s, hlm) == 0;
  })) << QJsonDocument(state).toJson().toStdString();
  Shot(QStringLiteral("05-popup-opened"));

  // Its first episode plays in the play panel, and the service hears of it.
  // Its first site plays only in its own page: the header says page mode.
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/EpLabel=1")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("DetailForm2/PanelHeader")).isEmpty());
  EXPECT_EQ(TClientProbe::Ask(QStringLiteral("test-prop DetailForm2/ButtonPage ActiveImg"), 5000),
            QStringLiteral("1"))
      << "not in page mode";
  EXPECT_EQ(TClientProbe::Ask(QStringLiteral("test-prop DetailForm2/ButtonVideo ActiveImg"), 5000),
            QStringLiteral("0"));
  ASSERT_TRUE(WaitFor([&] { return Progress().size() == 1; })) << Progress().join('\n').toStdString();
  Shot(QStringLiteral("06-play"));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/ButtonClose")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("DetailForm2")); }));

  // The next episode, from the buttons its panel entry shows under the
  // pointer.
  const QRect entry = WaitWhere(QStringLiteral("MainForm/ResourceListItemForm~红楼梦"));
  ASSERT_FALSE(entry.isEmpty());
  ASSERT_TRUE(desktop.Xdo({QStringLiteral("mousemove"), QString::number(entry.center().x()),
                           QString::number(entry.center().y())}));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ResourceListItemForm~红楼梦>ButtonNext")));
  ASSERT_TRUE(WaitFor([&] { return Progress().size() == 2; })) << Progress().join('\n').toStdString();
  EXPECT_NE(Progress()[0], Progress()[1]) << "the same episode played again";
  Shot(QStringLiteral("07-next-episode"));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/ButtonClose")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("DetailForm2")); }));

  // The recent tab lists it on top.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=最近观看")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return s["page"].toInt() == 2; }));
  const QRect recent = WaitWhere(QStringLiteral("MainForm/LabelName~红楼梦"));
  ASSERT_FALSE(recent.isEmpty());
  EXPECT_LT(recent.y() - placed.top(), 260) << "红楼梦 is not the first recent entry";
  Shot(QStringLiteral("08-recent"));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=已关注")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return s["page"].toInt() == 1; }));

  // Log in with the QQ account the service has bound: the avatar, QQ, then
  // the first button of the service's login page (with the keyboard, from
  // the top of the page); then log out from the menu under the name.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ImageMask")));
  ASSERT_TRUE(LogInWithBoundQQ()) << QJsonDocument(TClientProbe::State()).toJson().toStdString();
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !FollowIds(s).isEmpty(); }));
  Shot(QStringLiteral("09-logged-in"));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("LoginForm")); }));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelProfileName")));
  ASSERT_TRUE(Click(QStringLiteral("JvMenuLogout~退出登录")));
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    return !s["logged"].toBool() && s["login"].toString() == userId && FollowIds(s).size() == follows.size();
  })) << "the anonymous list did not come back: "
      << QJsonDocument(TClientProbe::State()).toJson().toStdString();

  // Search by initials, Enter opens the match.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelInput")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("MainForm/edtSearch")).isEmpty());
  ASSERT_TRUE(desktop.Type(QStringLiteral("hlm")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("MainForm/LabelName~红楼梦")).isEmpty());
  Shot(QStringLiteral("10-search"));
  ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("DetailForm2")); }));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/ButtonClose")));
  ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));

  // A setting: the panel always in front, stored on 确定.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ButtonMenu")));
  ASSERT_TRUE(Click(QStringLiteral("JvMenuTray~设置")));
  ASSERT_TRUE(Click(QStringLiteral("SettingForm/MainpanelOnTop")));
  Shot(QStringLiteral("11-settings"));
  ASSERT_TRUE(Click(QStringLiteral("SettingForm/ImageButton1")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("SettingForm")); }));
  EXPECT_TRUE(ConfigText().contains(QStringLiteral("MainPanelOnTop=1"))) << ConfigText().toStdString();

  // Quit from the menu while the follow list and posters are held by the
  // service: the client ends at once.
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Stalled(30000)));
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/poster/*"), test::Stalled(30000)));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ButtonMenu")));
  ASSERT_TRUE(Click(QStringLiteral("JvMenuTray~退出")));
  ASSERT_TRUE(client->waitForFinished(10000)) << "the client did not end while requests were held";
  EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(client->exitCode(), 0);

  // Nothing was lost: the cache holds the whole list.
  EXPECT_EQ(CachedFollows(userId), Sorted(follows));

  // The next start finds no service: the panel waits for the version reply
  // (and answers meanwhile).
  service.Stop();
  client = &StartClient();
  QElapsedTimer answered;
  answered.start();
  ASSERT_TRUE(TClientProbe::Ask(QStringLiteral("test-state"), 1000).has_value());
  EXPECT_LT(answered.elapsed(), 1000);
  Shot(QStringLiteral("12-no-service"));

  // The service comes back with a newer version: the client finds it on
  // its own and offers the update, which the user refuses.
  ASSERT_TRUE(service.Restart({QStringLiteral("--offer-version"), QStringLiteral("9.0.0")}));
  ASSERT_FALSE(WaitWhere(QStringLiteral("UpdateForm/ButtonCancel")).isEmpty());
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return FollowIds(s).size() == follows.size(); }));
  Shot(QStringLiteral("13-update-offered"));
  // An optional offer blocks nothing: the panel's tabs still answer.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=最近观看")));
  EXPECT_TRUE(WaitState([](const QJsonObject& s) { return s["page"].toInt() == 2; }))
      << "the panel does not answer while the offer is open";
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=已关注")));
  ASSERT_TRUE(Click(QStringLiteral("UpdateForm/ButtonCancel")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("UpdateForm")); }));
  EXPECT_EQ(client->state(), QProcess::Running);

  // "更新" in the menu asks the service now, and shows its answer.
  ASSERT_TRUE(service.ClearRequests());
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ButtonMenu")));
  ASSERT_TRUE(Click(QStringLiteral("JvMenuTray~更新")));
  EXPECT_TRUE(WaitFor([&] {
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QLatin1String("/version/update")) return true;
    return false;
  })) << "the menu's check did not reach the service";
  EXPECT_FALSE(WaitWhere(QStringLiteral("UpdateForm/ButtonCancel")).isEmpty()) << "no answer shown";
  Shot(QStringLiteral("14-update-asked"));
  ASSERT_TRUE(Click(QStringLiteral("UpdateForm/ButtonCancel")));
  ASSERT_TRUE(TClientProbe::Ask(kMsgQuit).has_value());
  ASSERT_TRUE(client->waitForFinished(15000));
  EXPECT_EQ(client->exitCode(), 0);
}

}  // namespace
