// Pictures of every window for docs/, taken of the real client under a real
// window manager (openbox) against the reference service: the client is
// driven at the places its widgets report, each picture is the screen cut
// to the window it shows (so no other window strays into it). Not a test:
// `make screenshot` runs it with ZEFO_SHOTS_OUT set to the pictures' prefix
// (docs/screenshot), and it skips without.

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QThread>

#include "ClientFixture.h"

using namespace zefo;
using test::TClientProbe;

namespace {

class ScreenshotTour : public test::ClientOnDesktopTest {
 protected:
  ScreenshotTour() : ClientOnDesktopTest(test::TWindowManager::Openbox) {}

  // What the process on the channel (the client's, or the survey's) answers.
  std::optional<QString> Ask(const QString& message, int timeoutMs = 10000) const {
    return TInstanceChannel(channel).Send(message, timeoutMs);
  }
  // The shown windows of that object name, as one rectangle.
  QRect WindowsNamed(const QString& name) const {
    const std::optional<QString> state = Ask(QStringLiteral("test-state"));
    QRect all;
    if (!state) return all;
    for (const QJsonValue& w : QJsonDocument::fromJson(state->toUtf8()).object()["windows"].toArray())
      if (w["name"].toString() == name)
        all |= QRect(w["x"].toInt(), w["y"].toInt(), w["w"].toInt(), w["h"].toInt());
    return all;
  }
  // The screen cut to the windows of that name, as <prefix><suffix>.png,
  // once what they show has settled.
  void Picture(const QString& window, const QString& suffix, int settleMs = 1500) {
    QThread::msleep(settleMs);
    const QRect rect = WindowsNamed(window);
    ASSERT_FALSE(rect.isEmpty()) << window.toStdString() << " is not shown";
    const QString screen = shots + QStringLiteral("/screen.png");
    ASSERT_EQ(Ask(QStringLiteral("test-shot ") + screen), QStringLiteral("ok"));
    const QString file = qEnvironmentVariable("ZEFO_SHOTS_OUT") + suffix + QStringLiteral(".png");
    ASSERT_TRUE(QImage(screen).copy(rect).save(file)) << file.toStdString();
    std::printf("screenshot: %s\n", qPrintable(file));
  }
  void CloseWindow(const QString& window) {
    ASSERT_TRUE(Click(window + QStringLiteral("/ButtonClose")));
    ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return !HasWindow(s, window); }));
  }
  QString channel = kClientChannel;

  void Menu(const QString& entry) {
    ASSERT_TRUE(Click(QStringLiteral("MainForm/ButtonMenu")));
    ASSERT_TRUE(Click(QStringLiteral("JvMenuTray~") + entry));
  }
};

TEST_F(ScreenshotTour, EveryWindow) {
  if (qEnvironmentVariableIsEmpty("ZEFO_SHOTS_OUT")) GTEST_SKIP() << "ZEFO_SHOTS_OUT names no pictures";

  // The first start: the beginner's guide beside the panel.
  QProcess* client = &StartClient();
  ASSERT_TRUE(WaitState([](const QJsonObject& s) {
    return HasWindow(s, QStringLiteral("ResourceForm")) && FollowIds(s).size() == 8;
  }));
  Picture(QStringLiteral("ResourceForm"), QStringLiteral("-guide"), 4000);
  CloseWindow(QStringLiteral("ResourceForm"));
  Picture(QStringLiteral("MainForm"), QString());

  // "hlm" finds 红楼梦.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelInput")));
  ASSERT_TRUE(desktop.Type(QStringLiteral("hlm")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("MainForm/LabelName~红楼梦")).isEmpty());
  Picture(QStringLiteral("MainForm"), QStringLiteral("-search"));
  ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));

  // A show's episodes, and its first episode played.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ResourceListItemForm~红楼梦>LabelName")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("DetailForm2")); }));
  ASSERT_FALSE(WaitWhere(QStringLiteral("DetailForm2/EpLabel=1")).isEmpty());
  Picture(QStringLiteral("DetailForm2"), QStringLiteral("-detail"));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/EpLabel=1")));
  ASSERT_FALSE(WaitWhere(QStringLiteral("DetailForm2/PanelHeader")).isEmpty());
  Picture(QStringLiteral("DetailForm2"), QStringLiteral("-play"), 5000);
  CloseWindow(QStringLiteral("DetailForm2"));

  // The library from the panel's tab.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=资源库")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("ResourceForm")); }));
  Picture(QStringLiteral("ResourceForm"), QStringLiteral("-library"), 4000);
  CloseWindow(QStringLiteral("ResourceForm"));

  // The login window; a login with the QQ account the service has bound;
  // the account window.
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ImageMask")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("LoginForm")); }));
  Picture(QStringLiteral("LoginForm"), QStringLiteral("-login"));
  ASSERT_TRUE(LogInWithBoundQQ());
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return !HasWindow(s, QStringLiteral("LoginForm")); }));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelProfileName")));
  ASSERT_TRUE(Click(QStringLiteral("JvMenuLogout~账户信息")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("AccountForm")); }));
  Picture(QStringLiteral("AccountForm"), QStringLiteral("-account"), 3000);
  CloseWindow(QStringLiteral("AccountForm"));

  // News for five followed shows, a recommendation and a fulfilled wish.
  const QString user = TClientProbe::State()["login"].toString();
  ASSERT_TRUE(service.WaitForPushLogin(user));
  for (const char* rid : {"10001", "10004", "10003", "10006", "10012"})
    service.Control(QStringLiteral("POST"), QStringLiteral("/news"),
                    {{"rid", QString::fromLatin1(rid)}, {"count", 1}, {"push", true}});
  service.Control(QStringLiteral("POST"), QStringLiteral("/push"),
                  {{"user", user}, {"kind", "RecommendList"}, {"rids", QJsonArray{"10030"}}});
  service.Control(QStringLiteral("POST"), QStringLiteral("/push"),
                  {{"user", user}, {"kind", "WishList"}, {"rids", QJsonArray{"10031"}}});
  ASSERT_TRUE(WaitFor([&] { return WindowsNamed(QStringLiteral("PopupForm2")).height() > 300; }));
  Picture(QStringLiteral("PopupForm2"), QStringLiteral("-popups"), 3000);

  // Settings, about, and the close button's question.
  Menu(QStringLiteral("设置"));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("SettingForm")); }));
  Picture(QStringLiteral("SettingForm"), QStringLiteral("-settings"));
  CloseWindow(QStringLiteral("SettingForm"));
  Menu(QStringLiteral("关于"));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("AboutForm")); }));
  Picture(QStringLiteral("AboutForm"), QStringLiteral("-about"));
  CloseWindow(QStringLiteral("AboutForm"));
  ASSERT_TRUE(Click(QStringLiteral("MainForm/ButtonClose")));
  ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("PromoteForm")); }));
  Picture(QStringLiteral("PromoteForm"), QStringLiteral("-close"));
  CloseWindow(QStringLiteral("PromoteForm"));

  // A newer version offered, asked for from the menu.
  ASSERT_TRUE(service.Restart({QStringLiteral("--offer-version"), QStringLiteral("9.0.0")}));
  Menu(QStringLiteral("更新"));
  ASSERT_FALSE(WaitWhere(QStringLiteral("UpdateForm/ButtonCancel")).isEmpty());
  Picture(QStringLiteral("UpdateForm"), QStringLiteral("-update"));
  ASSERT_TRUE(Click(QStringLiteral("UpdateForm/ButtonCancel")));

  // The uninstall survey, a process of its own.
  ASSERT_TRUE(TClientProbe::Ask(kMsgQuit).has_value());
  ASSERT_TRUE(client->waitForFinished(15000));
  QProcessEnvironment env = desktop.Environment();
  test::AddClientSanitizerOptions(env);
  procs.Start(test::BinDir() + QStringLiteral("/zefo-test-client"), {QStringLiteral("-uninstall")}, env);
  channel = kUninstallChannel;
  ASSERT_TRUE(WaitFor([&] { return !WindowsNamed(QStringLiteral("UninstallForm")).isEmpty(); }));
  Picture(QStringLiteral("UninstallForm"), QStringLiteral("-uninstall"));
}

}  // namespace
