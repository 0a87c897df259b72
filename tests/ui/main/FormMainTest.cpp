// The main window against a real reference service, on the offscreen
// platform, with every delay shortened.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "NetTestUtil.h"
#include "NotificationStandIn.h"
#include "ReadOnlyFolder.h"
#include "RefService.h"
#include "ScopeGuard.h"
#include "SessionBus.h"
#include "ShownText.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "data/DBResources.h"
#include "data/T_Collection.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "data/store/LocalCache.h"
#include "net/HttpTransfer.h"
#include "net/QueryThread.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "net/push/PushConnection.h"
#include "platform/DesktopNotifier.h"
#include "session/ExternalResourceManager.h"
#include "session/Session.h"
#include "session/StartupChain.h"
#include "shell/Config.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"
#include "ui/common/WebWindows.h"
#include "ui/main/FollowListModel.h"
#include "ui/main/FollowListView.h"
#include "ui/main/FormMain.h"
#include "ui/main/ListArea.h"
#include "ui/main/MainHeader.h"
#include "ui/main/MainTray.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/main/entries/T_ResourceItem.h"
#include "ui/main/login/AvatarPicture.h"
#include "ui/main/popups/FormPopup2.h"
#include "ui/main/popups/PopupItems.h"
#include "ui/main/popups/PopupLayout.h"
#include "ui/main/popups/PopupMgr.h"
#include "ui/main/recent/RecentListView.h"
#include "ui/main/search/SearchPanel.h"
#include "ui/maintenance/ClosePrompt.h"
#include "ui/maintenance/FormAbout.h"
#include "ui/maintenance/FormSetting.h"
#include "ui/maintenance/FormUpdate.h"
#include "ui/maintenance/MessageWindow.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageCheckBox.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/VScrollBar.h"

using namespace zefo;
using test::WaitFor;

namespace {

QJsonObject Resource(const QString& rid, const QString& time, int updates = 0,
                     const QString& status = QString()) {
  QJsonObject o{{"rid", rid},
                {"resName", QStringLiteral("剧 ") + rid},
                {"updateTime", time},
                {"placard", QStringLiteral("http://127.0.0.1:1/poster/") + rid + QStringLiteral(".png")},
                {"updateCount", updates}};
  if (!status.isEmpty()) o.insert("status", status);
  return o;
}

QString ListText(const QJsonArray& result) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"message", "ok"}, {"result", result}})
                               .toJson(QJsonDocument::Compact));
}

// The library window, recording the captions it is opened with.
class TRecordingLibrary : public QWidget, public IResourceWindow {
 public:
  explicit TRecordingLibrary(QStringList& opened) : FOpened(opened) {}
  QWidget* Window() override { return this; }
  void SetUserName(const QString& name) override { UserName = name; }
  void Navi(const QString& url) override {
    FOpened << windowTitle();
    Url = url;
  }
  void Search(const QString& keyword) override { Searched << keyword; }
  QString UserName, Url;
  QStringList Searched;

 private:
  QStringList& FOpened;
};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offscreen platform has no tray; the window's tray is what most
    // tests look at.
    TMainTray::SetAvailableForTesting([] { return true; });
    SetDelayScaleForTesting(0.002);
    InitSynchronize();
    ASSERT_TRUE(service.Ok());
    service.ExportEnvironment();
    dir = test::MakeTempDir(QStringLiteral("main"));
    ini = std::make_unique<TIniHelper>(dir + QStringLiteral("/config.ini"));
    // Not a first run: the library window would open.
    ini->WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"),
                     QStringLiteral("TESTUSER0000000000000000000000AB"));
    user = std::make_unique<TUserInfo>(*ini);
    cache = std::make_unique<TDataModule2>();
    ASSERT_TRUE(cache->init(dir + QStringLiteral("/cache.db")));
    windows.ClosePrompt = [this] { return closeAnswer; };
    windows.CreateResourceWindow = [this]() -> IResourceWindow* {
      return library = new TRecordingLibrary(opened);
    };
  }
  void TearDown() override {
    form.reset();
    session.reset();
    // Requests still in flight end here, not in the next test.
    TWorkerRegistry::ShutdownAll(5000);
    TWorkerRegistry::ResetShutdownForTesting();
    SetDelayScaleForTesting(1.0);
    TMainTray::SetAvailableForTesting(nullptr);
  }
  // The session, and the main window as its view.
  TMainForm& Create(const QStringList& args = {}) {
    form.reset();
    session.reset();
    session = std::make_unique<TSession>(*ini, *user, *cache, args);
    form = std::make_unique<TMainForm>(*session, args, windows);
    session->Start();
    return *form;
  }
  // The follow list's rows in display order, "+" for the adding entry.
  QStringList Order() const {
    QStringList ids;
    const TFollowListModel& model = form->FollowList().Model();
    for (int i = 0; i < model.Count(); ++i) ids << model.Row(i).id;
    if (form->FollowList().AddingItem()) ids << QStringLiteral("+");
    return ids;
  }
  int Rows() const { return Order().size(); }
  // The entries on screen.
  QList<TSubsListResourceItem*> Visible() const {
    QList<TSubsListResourceItem*> shown;
    for (auto* item : form->Lists().FollowPage()->findChildren<TSubsListResourceItem*>())
      if (item->isVisibleTo(form.get())) shown << item;
    return shown;
  }
  // The follow list then waits: a test drives it by hand.
  bool KeepVersionCheckFailing() {
    return service.InjectFailure(QStringLiteral("/version/update"), test::StatusReply(500, -1));
  }
  // Every reply has been handled; the push connection's thread lives on.
  bool RepliesHandled() const {
    return test::RepliesHandled(session && session->Push().HasSocketThread() ? 1 : 0);
  }
  // The panel with its service list, nothing unread, the push connection
  // logged in.
  TMainForm& CreateWithAReadShow() {
    EXPECT_TRUE(service.SetFollows(user->GetLoginName(), {"10001", "10003", "10004"}));
    TMainForm& f = Create();
    f.show();
    EXPECT_TRUE(
        WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
    EXPECT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
    return f;
  }
  // Pushes news of a read show whose poster is on disk; its id, or empty.
  QString PushNewsOfAReadShow() {
    QString rid;
    for (const QString& id : Order()) {
      const TFollowRow* row = form->FollowList().Model().Find(id);
      if (row && row->info->GetUpdateCount() == 0 && !row->info->GetPosterFile().isEmpty()) rid = id;
    }
    if (rid.isEmpty()) return {};
    if (!WaitFor(
            [&] { return QFileInfo::exists(session->SubscriptionsMgr()->GetItem(rid)->GetPosterFile()); }))
      return {};
    return service.AddNews(rid).isEmpty() ? QString() : rid;
  }
  int Requests(const QString& path) {
    int n = 0;
    for (const test::TRecordedRequest& r : service.Requests()) n += r.path == path;
    return n;
  }

  test::RefService service;
  QString dir;
  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TUserInfo> user;
  std::unique_ptr<TDataModule2> cache;
  TMainFormWindows windows;
  int closeAnswer = cprCancel;
  QStringList opened;
  TRecordingLibrary* library = nullptr;  // the form frees it
  std::unique_ptr<TSession> session;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, ShowsTheServiceFollowListAfterTheVersionReply) {
  TMainForm& f = Create();
  f.show();
  EXPECT_EQ(f.size(), QSize(292, TConfig(*ini).Height()));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Zefo"));
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 1; }));
  const QStringList order = Order();
  EXPECT_EQ(order.last(), QStringLiteral("+")) << "the adding entry stays last";
  EXPECT_EQ(order.size() - 1, session->SubscriptionsMgr()->Count());
  // Unread resources on top.
  bool seenRead = false;
  for (const QString& id : order.mid(0, order.size() - 1)) {
    const int unread = f.FollowList().Model().Find(id)->info->GetUpdateCount();
    if (unread == 0) seenRead = true;
    EXPECT_FALSE(seenRead && unread > 0) << id.toStdString();
  }
  EXPECT_TRUE(WaitFor([&] { return session->Push().IpInited(); }));
  EXPECT_GE(Requests(QStringLiteral("/systemTime")), 1);
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 1);
}

// What the main window asks of its detail window, recorded.
class TRecordingDetail : public QWidget, public IDetailWindow {
 public:
  explicit TRecordingDetail(QStringList& calls) : FCalls(calls) {}
  ~TRecordingDetail() override {
    if (OnClosed) OnClosed();
  }
  QWidget* Window() override { return this; }
  void SetData(const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) override {
    FCalls << QStringLiteral("SetData %1%2")
                  .arg(info->GetResID(), eps ? QString() : QStringLiteral(" no manager"));
  }
  void Play(const QString& ep, const QString& site) override {
    FCalls << QStringLiteral("Play %1|%2").arg(ep, site);
  }
  void PlayNext(const QString& ep, const QString& site) override {
    FCalls << QStringLiteral("PlayNext %1|%2").arg(ep, site);
  }
  void ShowDetailPanel() override { FCalls << QStringLiteral("front"); }

 private:
  QStringList& FCalls;
};

TEST_F(MainFormTest, OneDetailWindowIsMadeOnUseAndForgottenWhenItCloses) {
  QStringList calls;
  int made = 0;
  TRecordingDetail* last = nullptr;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr& followList) -> IDetailWindow* {
    EXPECT_TRUE(followList);
    ++made;
    return last = new TRecordingDetail(calls);
  };
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  const QString a = Order()[0], b = Order()[1];
  const IResourceInfoPtr infoA = session->SubscriptionsMgr()->GetItem(a);
  infoA->SetLastPlayedEp(QStringLiteral("7"));

  ASSERT_EQ(f.OpenDetails(a), last);
  EXPECT_EQ(f.OpenDetails(b), last);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(last->isVisible());
  f.FollowList().Events.OnPlay(a, infoA);
  f.FollowList().Events.OnNext(a);
  EXPECT_EQ(calls, (QStringList{"SetData " + a, "front", "SetData " + b, "front", "SetData " + a, "front",
                                "Play 7|", "SetData " + a, "front", "PlayNext 7|"}));

  // Unfollowing from the window reaches the follow list.
  last->OnCancelFollow(b);
  EXPECT_FALSE(session->SubscriptionsMgr()->Has(b));

  delete last;  // closed: the next opening makes a new one
  f.OpenDetails(a);
  EXPECT_EQ(made, 2);
}

TEST_F(MainFormTest, AMinimisedDetailWindowComesBackWhenAShowIsOpened) {
  QStringList calls;
  TRecordingDetail* detail = nullptr;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr&) -> IDetailWindow* {
    return detail = new TRecordingDetail(calls);
  };
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  const QString a = Order()[0], b = Order()[1];
  ASSERT_TRUE(f.OpenDetails(a));
  detail->showMinimized();
  ASSERT_TRUE(detail->isMinimized());
  f.OpenDetails(b);
  EXPECT_FALSE(detail->isMinimized());
  EXPECT_TRUE(detail->isVisible());
  // A maximised window comes back maximised.
  detail->showMaximized();
  detail->showMinimized();
  f.OpenDetails(a);
  EXPECT_FALSE(detail->isMinimized());
  EXPECT_TRUE(detail->isMaximized());
  delete detail;
}

// A first start opens the beginner's guide beside the panel, never under
// it: made centred on the screen, it moves into the room left of the panel.
TEST_F(MainFormTest, TheFirstStartGuideNeverLiesUnderThePanel) {
  // Nothing stored yet: a first start.
  ini = std::make_unique<TIniHelper>(test::MakeTempDir(QStringLiteral("first")) +
                                     QStringLiteral("/config.ini"));
  user = std::make_unique<TUserInfo>(*ini);
  ASSERT_TRUE(user->FirstLogin());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  windows.CreateResourceWindow = [this, area]() -> IResourceWindow* {
    library = new TRecordingLibrary(opened);
    // As the library window makes itself: centred on the screen.
    library->resize(area.width() / 2, area.height() / 2);
    library->move(area.center() - library->rect().center());
    return library;
  };
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(library);
  EXPECT_EQ(opened, QStringList{"新手引导"});
  const QRect panel = f.frameGeometry();
  const QRect guide = library->frameGeometry();
  EXPECT_FALSE(guide.intersects(panel))
      << "guide " << guide.x() << "," << guide.y() << " panel " << panel.x();
  EXPECT_FALSE(QRect(guide.right() - 26, guide.y() + 4, 21, 21).intersects(panel)) << "its close button";
  EXPECT_TRUE(area.contains(guide));
}

TEST_F(MainFormTest, TheLibraryIsMadeOnceAndWhatItsPagesFollowJoinsTheList) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem(); }));
  f.OpenResourceForm();
  TRecordingLibrary* first = library;
  ASSERT_TRUE(first);
  f.OpenResourceForm();
  EXPECT_EQ(library, first);
  EXPECT_EQ(opened, (QStringList{"资源库", "资源库"}));
  EXPECT_EQ(first->UserName, user->GetLoginName());
  EXPECT_TRUE(first->Url.endsWith(QStringLiteral("/client/resource"))) << first->Url.toStdString();
  EXPECT_TRUE(first->isVisible());

  const QByteArray followed =
      QJsonDocument(QJsonObject{{"code", 1},
                                {"message", "ResourceList"},
                                {"result", QJsonArray{QJsonObject{{"rid", "99001"},
                                                                  {"resName", "新剧"},
                                                                  {"category", 1},
                                                                  {"totalEpisode", 40},
                                                                  {"currentEpisode", 12},
                                                                  {"updateTime", "2026-12-12 08:00:00"},
                                                                  {"placard", ""},
                                                                  {"summary", ""},
                                                                  {"status", "更新至12集"},
                                                                  {"year", "2026"},
                                                                  {"updateCount", 0},
                                                                  {"madeinlist", "内地"},
                                                                  {"playstype", "古装"}}}}})
          .toJson();
  first->OnFollowed(QString::fromUtf8(followed));
  EXPECT_TRUE(session->SubscriptionsMgr()->Has(QStringLiteral("99001")));
  EXPECT_EQ(Order().first(), QStringLiteral("99001"));  // on top
  first->CancelFollow(QStringLiteral("99001"));
  EXPECT_FALSE(session->SubscriptionsMgr()->Has(QStringLiteral("99001")));
}

QString LoginJson(const QString& idstr, bool bind, const QString& nickname, const QString& avatar) {
  QJsonObject user{
      {"name", QStringLiteral("测试用户")}, {"idstr", idstr}, {"Bind", bind}, {"profileImageUrl", avatar}};
  if (bind) user.insert("nickname", nickname);
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"user", QJsonArray{user}}}).toJson());
}

// The header shows the profile of a login and loses it at logout (what
// the login does to the account and the lists is the session's, tested
// there).
TEST_F(MainFormTest, TheHeaderShowsTheProfileOfALoginAndLogoutClearsIt) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem(); }));
  // Logged out, the avatar says what a click on it does.
  EXPECT_EQ(f.Header().ImageMask->toolTip(), QStringLiteral("点击登录"));
  f.OnLogin(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
  EXPECT_EQ(f.Header().LabelProfileName->text(), QStringLiteral("测试用户"));
  EXPECT_TRUE(f.Header().ImageSwitchLogout->isVisibleTo(&f));
  EXPECT_TRUE(f.Header().ImageMask->toolTip().isEmpty());
  session->Logout();
  EXPECT_TRUE(f.Header().LabelProfileName->text().isEmpty());
  EXPECT_FALSE(f.Header().ImageSwitchLogout->isVisibleTo(&f));
  EXPECT_EQ(f.Header().ImageMask->toolTip(), QStringLiteral("点击登录"));
}

// A square picture would stand out of the avatar's rounded frame.
TEST(MainHeaderAvatar, AUsersPictureIsCutToTheRoundedFrame) {
  const QString file = test::MakeTempDir(QStringLiteral("avatar")) + QStringLiteral("/face.png");
  QPixmap square(100, 100);
  square.fill(Qt::red);
  ASSERT_TRUE(square.save(file));
  TMainHeader header(nullptr);
  header.ShowAvatar(file);
  const QImage shown = header.ImageAvatar->Picture().toImage();
  ASSERT_EQ(shown.size(), header.ImageAvatar->size());
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the corners stay clear";
  EXPECT_EQ(qAlpha(shown.pixel(49, 49)), 0);
  EXPECT_EQ(shown.pixelColor(25, 25), QColor(Qt::red));
  EXPECT_EQ(qAlpha(shown.pixel(25, 0)), 255) << "the edges are whole";
  EXPECT_EQ(qAlpha(shown.pixel(0, 25)), 255);

  struct Case {
    int size;
    QPoint clear, full;
  } cases[] = {{50, {1, 1}, {7, 1}}, {78, {2, 2}, {11, 1}}};  // the header's and the account window's
  for (const Case& c : cases) {
    const QImage cut = RoundedAvatar(square, QSize(c.size, c.size)).toImage();
    ASSERT_EQ(cut.size(), QSize(c.size, c.size));
    EXPECT_LT(qAlpha(cut.pixel(c.clear)), 128) << c.size;
    EXPECT_EQ(qAlpha(cut.pixel(c.full)), 255) << c.size;
    EXPECT_LT(qAlpha(cut.pixel(c.size - 1 - c.clear.x(), c.size - 1 - c.clear.y())), 128) << c.size;
  }
  EXPECT_TRUE(RoundedAvatar(QPixmap(), QSize(50, 50)).isNull());
  // An unreadable file leaves the picture shown.
  const QImage before = header.ImageAvatar->Picture().toImage();
  header.ShowAvatar(file + QStringLiteral(".missing"));
  EXPECT_EQ(header.ImageAvatar->Picture().toImage(), before);
  // A new picture in the same file, of the same length and in the same
  // second (a binding right after another) shows, not the one shown before.
  const QString same = file + QStringLiteral(".bmp");
  ASSERT_TRUE(square.save(same, "BMP"));
  header.ShowAvatar(same);
  const QDateTime written = QFileInfo(same).lastModified();
  QPixmap blue(100, 100);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(same, "BMP"));
  {
    QFile f(same);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
  }
  header.ShowAvatar(same);
  EXPECT_EQ(header.ImageAvatar->Picture().toImage().pixelColor(25, 25), QColor(Qt::blue));
}

// The login window, recording what it is asked.
class TRecordingLogin : public QWidget, public ILoginWindow {
 public:
  explicit TRecordingLogin(QStringList& calls) : FCalls(calls) {}
  ~TRecordingLogin() override {
    if (OnClosed) OnClosed();
  }
  QWidget* Window() override { return this; }
  void Navi(const QString& url) override { FCalls << QStringLiteral("Navi ") + url; }
  void StartCloseTimer() override { FCalls << QStringLiteral("close timer"); }

 private:
  QStringList& FCalls;
};

TEST_F(MainFormTest, AClickOnTheAvatarLogsInOrOffersTheAccountMenu) {
  QStringList calls;
  int made = 0;
  TRecordingLogin* login = nullptr;
  windows.CreateLoginWindow = [&]() -> ILoginWindow* {
    ++made;
    return login = new TRecordingLogin(calls);
  };
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem(); }));
  QTest::mouseClick(static_cast<QWidget*>(f.Header().ImageMask), Qt::LeftButton);
  ASSERT_EQ(made, 1);
  EXPECT_TRUE(login->isVisible());
  QTest::mouseClick(static_cast<QWidget*>(f.Header().ImageMask), Qt::LeftButton);
  EXPECT_EQ(made, 1) << "one login window at a time";

  login->OnLogin(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
  EXPECT_EQ(calls, QStringList{"close timer"});
  delete login;  // closed
  // Logged in: the click offers the account menu instead.
  QTest::mouseClick(static_cast<QWidget*>(f.Header().ImageMask), Qt::LeftButton);
  EXPECT_EQ(made, 1);
  QMenu* menu = f.findChild<QMenu*>(QStringLiteral("JvMenuLogout"));
  ASSERT_TRUE(menu);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"账户信息", "退出登录"}));
  menu->actions().last()->trigger();
  EXPECT_FALSE(session->Logged());
  menu->close();
}

// A login the data folder cannot keep is not shown, bound or not: the user
// is told so in a message, with the folder, and the header stays as it was
// (that the identity and the lists stay too is the session's, tested there).
TEST_F(MainFormTest, ALoginThatCannotBeStoredIsToldInAMessage) {
  QStringList messages;
  windows.ShowMessage = [&](const QString& text) { messages << text; };
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem(); }));
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "not bound");
    messages.clear();
    {
      test::ReadOnlyFolder readOnly(dir);
      f.OnLogin(bound ? LoginJson(QStringLiteral("QQ10001"), true, QStringLiteral("zefo_qq_demo"), QString())
                      : LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
    }
    // Whatever the login set off has come back.
    ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
    EXPECT_EQ(messages, QStringList{LoginNotStoredText(ini->Folder())});
    EXPECT_FALSE(session->Logged());
    EXPECT_TRUE(f.Header().LabelProfileName->text().isEmpty());
    EXPECT_FALSE(f.Header().ImageSwitchLogout->isVisibleTo(&f));
  }
  // Writable again, the same login goes through without a message.
  f.OnLogin(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
  EXPECT_EQ(f.Header().LabelProfileName->text(), QStringLiteral("测试用户"));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(MainFormTest, VersionCheckFailingForeverKeepsTheFirstLoadingText) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/version/update")) >= 3; }));
  ASSERT_NE(f.LoadingItem(), nullptr);
  EXPECT_EQ(f.LoadingItem()->FLabel->text(), QStringLiteral("正在获取版本信息..."));
  EXPECT_FALSE(session->Chain().VersionReceived());
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 0) << "the follow list waits for the version";
}

// A version reply that cannot be read is asked again after the retry delay
// (here a few milliseconds), not at the next hourly check (seconds here):
// kept up, the follow list waits; sent once, the list follows at once.
TEST_F(MainFormTest, AnUnreadableVersionReplyIsAskedAgainAfterTheDelay) {
  const struct {
    const char* name;
    QByteArray reply;
  } cases[] = {
      {"without a field", R"({"versionNumber":"1.0.0","downloadUrl":"x","description":"d"})"},
      {"not JSON", "<html>busy</html>"},
      {"an array", R"([{"versionNumber":"1.0.0"}])"},
      {"cut off", R"({"versionNumber":"1.0.0","downloadUrl":)"},
      {"a version that is no number",
       R"({"versionNumber":"x.y","downloadUrl":"x","description":"d","minSupportVersion":""})"},
  };
  for (const auto& c : cases) {
    for (const int count : {-1, 1}) {
      SCOPED_TRACE(std::string(c.name) + (count < 0 ? ", every time" : ", once"));
      {
        // A cached list would show meanwhile: each start begins without one.
        TDBResources cached(*cache);
        cached.SetUserName(user->GetLoginName());
        cached.Assign(TCollection());
      }
      ASSERT_TRUE(service.Reset());
      ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), test::BodyReply(c.reply, count)));
      TMainForm& f = Create();
      f.show();
      if (count < 0) {
        EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/version/update")) >= 3; }, 3000));
        EXPECT_FALSE(session->Chain().VersionReceived());
        ASSERT_NE(f.LoadingItem(), nullptr);
        EXPECT_EQ(f.LoadingItem()->FLabel->text(), QStringLiteral("正在获取版本信息..."));
        EXPECT_EQ(Requests(QStringLiteral("/resource")), 0);
      } else {
        EXPECT_TRUE(WaitFor(
            [&] { return session->Chain().VersionReceived() && Requests(QStringLiteral("/resource")) > 0; },
            3000));
        EXPECT_EQ(Requests(QStringLiteral("/version/update")), 2);
      }
      form.reset();
      session.reset();
      TWorkerRegistry::ShutdownAll(5000);
      TWorkerRegistry::ResetShutdownForTesting();
    }
  }
}

TEST_F(MainFormTest, CachedListShowsBeforeTheServiceAnswers) {
  {
    TMainForm& f = Create();
    f.show();
    ASSERT_TRUE(
        WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 1; }));
    form.reset();
    session.reset();
  }
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Delayed(4000, 1)));
  service.ClearRequests();
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived(); }));
  EXPECT_GT(Rows(), 1) << "the cached list, at once";
  EXPECT_EQ(f.LoadingItem(), nullptr);
}

// A reply the service did not mean as a list must not empty the user's
// follow list or cache; it is asked again like a failed request.
TEST_F(MainFormTest, ARefusedFollowListChangesNothingAndIsAskedAgain) {
  {
    TDBResources cached(*cache);
    cached.SetUserName(user->GetLoginName());
    cached.Merge(*TJSON2Resources::FromJSON(
        ListText({Resource("a", "2026-12-01 08:00:00"), Resource("b", "2026-12-03 08:00:00")})));
  }
  const struct {
    const char* name;
    const char* reply;
  } cases[] = {
      {"code 0", R"({"code":0,"message":"error","result":[]})"},
      {"code as text", R"({"code":"1","message":"ok","result":[]})"},
      {"no code", R"({"message":"ok","result":[]})"},
      {"not JSON", "<html>busy</html>"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(service.Reset());
    ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::BodyReply(c.reply, -1)));
    TMainForm& f = Create();
    f.show();
    EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource")) >= 3; })) << c.name;
    EXPECT_EQ(Order(), (QStringList{"b", "a", "+"})) << c.name;
    EXPECT_FALSE(session->Push().IpInited()) << c.name << ": push waits for a real list";
    form.reset();
    session.reset();
    TWorkerRegistry::ShutdownAll(5000);
    TWorkerRegistry::ResetShutdownForTesting();
    TDBResources cached(*cache);
    cached.SetUserName(user->GetLoginName());
    EXPECT_EQ(cached.Count(), 2) << c.name;
  }
}

// Replies that send half their body and then nothing more must not hold up
// the start for good: they fail, and the usual retry brings the list.
TEST_F(MainFormTest, StalledStartUpRepliesAreRetried) {
  SetHttpLimitsForTesting(THttpClass::ServiceCall, {300, 0});
  const test::ScopeGuard limits([] { ResetHttpLimitsForTesting(); });
  for (const char* path : {"/version/update", "/resource"}) {
    ASSERT_TRUE(service.InjectFailure(QString::fromLatin1(path), test::Stalled(60000, 1)));
  }
  TMainForm& f = Create();
  bool loaded = false;
  QObject::connect(&f, &TMainForm::SubscriptionsLoaded, [&] { loaded = true; });
  f.show();
  EXPECT_TRUE(WaitFor([&] { return loaded; }, 20000));
  EXPECT_EQ(Requests(QStringLiteral("/version/update")), 2);
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 2);
  EXPECT_GT(Order().size(), 1) << "the service's list";
}

TEST_F(MainFormTest, EntriesGoWhereTheOrderRulesPutThem) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  session->LoadSubscriptions();  // the adding entry and the (empty) cache
  session->Chain().OnSubscriptions(
      ListText({Resource("a", "2026-12-01 08:00:00"), Resource("b", "2026-12-03 08:00:00"),
                Resource("c", "2026-12-02 08:00:00")}));
  EXPECT_EQ(Order(), (QStringList{"b", "c", "a", "+"})) << "newest first, the adding entry last";
  struct Case {
    QJsonObject resource;
    QStringList expected;
  } cases[] = {
      {Resource("soon", "2026-12-09 08:00:00", 0, QStringLiteral("即将上映")), {"b", "c", "a", "soon", "+"}},
      {Resource("mid", "2026-12-02 12:00:00"), {"b", "mid", "c", "a", "soon", "+"}},
      {Resource("new", "2026-11-01 08:00:00", 2), {"new", "b", "mid", "c", "a", "soon", "+"}},
      {Resource("same", "2026-12-02 08:00:00"), {"new", "b", "mid", "same", "c", "a", "soon", "+"}},
      {Resource("bad", "不是时间"), {"new", "b", "mid", "same", "c", "a", "bad", "soon", "+"}},
  };
  for (const Case& c : cases) {
    session->OnLibraryFollowed(ListText({c.resource}));
    // Followed on the library page: at the top whatever its time.
    EXPECT_EQ(Order().first(), c.resource.value("rid").toString());
    session->CancelFollow(c.resource.value("rid").toString());
    auto list = TJSON2Resources::FromJSON(ListText({c.resource}));
    session->SubscriptionsMgr()->Merge(*list);
    EXPECT_EQ(Order(), c.expected) << c.resource.value("rid").toString().toStdString();
  }
}

TEST_F(MainFormTest, ABatchIsHandledOldestUpdateFirst) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  session->LoadSubscriptions();
  // Unread entries each go to the top, so the last handled ends up first.
  session->Chain().OnSubscriptions(
      ListText({Resource("t3", "2026-12-03 08:00:00", 1), Resource("t1", "2026-12-01 08:00:00", 1),
                Resource("t2", "2026-12-02 08:00:00", 1)}));
  EXPECT_EQ(Order(), (QStringList{"t3", "t2", "t1", "+"}));
  EXPECT_FALSE(f.PopupMgr().Updating());
  EXPECT_EQ(f.PopupMgr().Placements(), 1) << "a batch places the pop-ups once";
}

// The pop-ups know the panel's frame while it is on screen, so that they
// never cover it.
TEST_F(MainFormTest, ThePopUpsKeepClearOfThePanelOnScreen) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  EXPECT_TRUE(f.PopupMgr().PanelFrame().isEmpty()) << "not shown yet";
  f.show();
  EXPECT_EQ(f.PopupMgr().PanelFrame(), f.frameGeometry());
  f.hide();
  EXPECT_TRUE(f.PopupMgr().PanelFrame().isEmpty());
}

TEST_F(MainFormTest, MarkingReadClearsTheTraySignWithTheLastUnread) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  session->LoadSubscriptions();
  session->Chain().OnSubscriptions(
      ListText({Resource("x", "2026-12-01 08:00:00"), Resource("y", "2026-12-02 08:00:00")}));
  // Updates pushed for both (the posters are missing: no pop-up).
  session->SubscriptionsMgr()->Merge(*TJSON2Resources::FromJSON(
      ListText({Resource("x", "2026-12-05 08:00:00", 2), Resource("y", "2026-12-04 08:00:00", 1)})));
  EXPECT_EQ(Order().mid(0, 2), (QStringList{"x", "y"}));
  EXPECT_EQ(f.Tray().IconIndex(), 1);
  EXPECT_EQ(f.Tray().Icon().toolTip(), QStringLiteral("有更新"));
  EXPECT_EQ(f.PopupMgr().UpdateForm()->GetCount(), 0) << "no poster file, no pop-up";
  EXPECT_TRUE(f.FollowItem("x")->Num->isVisibleTo(f.FollowItem("x")));

  session->MarkRead("x");
  EXPECT_FALSE(f.FollowItem("x")->Num->isVisibleTo(f.FollowItem("x")));
  EXPECT_EQ(Order().first(), QStringLiteral("x")) << "marking read does not move the entry";
  EXPECT_EQ(f.Tray().Icon().toolTip(), QStringLiteral("有更新"));
  session->MarkRead("y");
  EXPECT_EQ(f.Tray().IconIndex(), 0);
  EXPECT_EQ(f.Tray().Icon().toolTip(), QStringLiteral("Zefo"));
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resetRemind/y")) == 1; }));
}

TEST_F(MainFormTest, ClearingUserDataEmptiesTheListsAndTheNextLoadStartsOver) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  session->LoadSubscriptions();
  session->Chain().OnSubscriptions(
      ListText({Resource("u", "2026-12-01 08:00:00", 1), Resource("v", "2026-12-02 08:00:00")}));
  f.ShowUpdateSign(true);
  ASSERT_EQ(Order(), (QStringList{"u", "v", "+"}))
      << "a read entry with no other read one goes below the unread";
  session->ClearUserData();
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(Visible().isEmpty());
  EXPECT_EQ(session->SubscriptionsMgr()->Count(), 0);
  EXPECT_EQ(f.FollowItem("u"), nullptr);
  EXPECT_EQ(session->UnreadCount(), 0);
  EXPECT_EQ(f.Tray().Icon().toolTip(), QStringLiteral("Zefo"));
  EXPECT_EQ(f.FollowList().AddingItem(), nullptr);
  // The cache is not touched: the next load shows the cached list again
  // (which keeps no update counts: newest first), above a fresh adding
  // entry.
  session->LoadSubscriptions();
  EXPECT_EQ(Order(), (QStringList{"v", "u", "+"}));
}

TEST_F(MainFormTest, WheelScrollingLeavesTheViewBottomOnAnEntryBoundary) {
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  session->LoadSubscriptions();
  QJsonArray many;
  for (int i = 0; i < 20; ++i)
    many.append(Resource(QStringLiteral("r%1").arg(i),
                         QStringLiteral("2026-11-%1 08:00:00").arg(i + 1, 2, 10, QLatin1Char('0'))));
  session->Chain().OnSubscriptions(ListText(many));
  TVScrollBar* bar = f.Lists().FollowPage()->ScrollBar();
  ASSERT_TRUE(bar->isVisibleTo(&f));
  const int page = bar->PageSize();
  for (int delta : {-120, -120, -360, 120, 600, -10000, 10000}) {
    QWheelEvent wheel(QPointF(100, 300), f.mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &wheel);
    const int pos = f.Lists().FollowPage()->ScrollPos();
    EXPECT_GE(pos, 0);
    EXPECT_TRUE(pos == 0 || (pos + page) % 74 == 0) << pos;
    // The row at the offset shows where the offset puts it.
    const QString first = f.FollowList().Model().Row(pos / 74).id;
    ASSERT_NE(f.FollowItem(first), nullptr) << pos;
    EXPECT_EQ(f.FollowItem(first)->y(), (pos / 74) * 74 - pos) << pos;
  }
  // The entry now under a pointer that stood still is the highlighted one;
  // the pointer is read once for all entries (each reading asks the X
  // server), and only while it is over the list.
  QWidget* pageWidget = f.Lists().FollowPage();
  const QPoint pointer = pageWidget->mapToGlobal(QPoint(100, 40));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QCursor::setPos(pointer);  // the offscreen platform sends the enter
  QCoreApplication::processEvents();
  ASSERT_TRUE(pageWidget->underMouse());
  int readings = 0;
  const test::ScopeGuard cursor([saved = TResourceItem::CursorPos] { TResourceItem::CursorPos = saved; });
  TResourceItem::CursorPos = [pointer, &readings] {
    ++readings;
    return pointer;
  };
  for (int delta : {-74 * 3, 74 * 2}) {
    QWheelEvent wheel(QPointF(100, 300), f.mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    readings = 0;
    QApplication::sendEvent(&f, &wheel);
    EXPECT_EQ(readings, 1);
    for (TSubsListResourceItem* item : Visible())
      EXPECT_EQ(item->Color() != QColor(Qt::white),
                item->geometry().contains(pageWidget->mapFromGlobal(pointer)))
          << item->ResID.toStdString();
  }
  // Over the panel's header the list is not asked where the pointer is.
  QCursor::setPos(f.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::processEvents();
  ASSERT_FALSE(pageWidget->underMouse());
  QWheelEvent wheel(QPointF(100, 300), f.mapToGlobal(QPointF(100, 300)), QPoint(), QPoint(0, -74 * 3),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  readings = 0;
  QApplication::sendEvent(&f, &wheel);
  EXPECT_EQ(readings, 0);
  for (TSubsListResourceItem* item : Visible())
    EXPECT_EQ(item->Color(), QColor(Qt::white)) << item->ResID.toStdString();
  struct Case {
    int position, page, snapped;
  } cases[] = {{10, 464, 0}, {120, 464, 54}, {54, 464, 54}, {127, 464, 54}, {128, 464, 128}, {0, 60, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TScrolledList::SnapScroll(c.position, c.page), c.snapped) << c.position;
}

TEST_F(MainFormTest, TraySwitchParksTheWindowUntilShown) {
  TMainForm& f = Create({QStringLiteral("-TRAY")});
  EXPECT_EQ(f.y(), 30000);
  f.ShowMainForm();
  EXPECT_EQ(f.y(), 0);
  EXPECT_TRUE(f.isVisible());
}

TEST_F(MainFormTest, ThePanelOpensWhereItWasLeftInsideTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TMainForm& first = Create();
  const QPoint home = first.pos();
  EXPECT_EQ(home.y(), 0) << "by default at the top";
  first.show();
  const QPoint moved(screen.left() + 40, screen.top() + 30);
  first.resize(first.width(), 400);
  first.move(moved);
  first.Exit();
  EXPECT_EQ(TConfig(*ini).PanelPosition(), moved);

  TMainForm& second = Create();
  EXPECT_EQ(second.pos(), moved);
  EXPECT_EQ(second.height(), 400);
  second.Exit();

  // The tray start parks the panel; it shows where it was left.
  TMainForm& parked = Create({QStringLiteral("-tray")});
  EXPECT_EQ(parked.y(), 30000);
  parked.ShowMainForm();
  EXPECT_EQ(parked.pos(), moved);
  parked.Exit();

  // A place no screen shows any more (a monitor unplugged) gives the default.
  TConfig(*ini).SetPanelPosition(QPoint(screen.right() + 500, 100));
  EXPECT_EQ(Create().pos(), home);
  // Partly off the screen: moved inside it whole.
  TConfig(*ini).SetPanelPosition(QPoint(screen.right() - 10, 100));
  EXPECT_EQ(Create().pos(), QPoint(screen.right() + 1 - 292, 100));
}

// A plain GNOME session shows no tray: hiding there would lose the panel.
TEST_F(MainFormTest, WithoutATrayHidingMinimisesToTheTaskbar) {
  TMainTray::SetAvailableForTesting([] { return false; });
  TMainForm& f = Create({QStringLiteral("-tray")});
  EXPECT_EQ(f.windowType(), Qt::Window) << "a taskbar button to come back by";
  f.show();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isMinimized()) << "-tray starts minimised";
  EXPECT_EQ(f.y(), 0);
  f.ShowMainForm();
  EXPECT_FALSE(f.isMinimized());
  QTest::mouseClick(static_cast<QWidget*>(f.Header().ButtonMin), Qt::LeftButton);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isMinimized());
  f.ShowMainForm();
  f.close();  // the system close key
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.isMinimized());
}

TEST_F(MainFormTest, APageThatCannotBeOpenedIsExplained) {
  QStringList told;
  windows.ShowMessage = [&](const QString& text) { told << text; };
  TMainForm& f = Create();
  {
    // No xdg-open.
    const test::ScopedEnv noBrowser("PATH", test::MakeTempDir(QStringLiteral("nobrowser")).toUtf8());
    for (QAction* a : f.Tray().Menu().actions())
      if (a->text() == QStringLiteral("反馈")) a->trigger();
  }
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("无法打开网页"))) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("/connect/auto?idStr="))) << told[0].toStdString();
}

TEST_F(MainFormTest, ThePressOnTheProfileNameDragsLikeTheHeader) {
  TMainForm& f = Create();
  const QLabel* name = f.Header().LabelProfileName;
  EXPECT_EQ(f.childAt(name->geometry().center()), static_cast<QWidget*>(f.Header().ImageBG));
}

TEST_F(MainFormTest, CloseButtonFollowsTheAnswerAndTheStoredChoice) {
  struct Case {
    int answer;
    bool closing;
    const char* stored;  // "CloseToTray" afterwards
  } cases[] = {{cprCancel, false, ""},
               {cprHide, false, ""},
               {cprExit, true, ""},
               {cprHideRemember, false, "1"},
               {cprExitRemember, true, "0"}};
  for (const Case& c : cases) {
    QFile::remove(dir + QStringLiteral("/config.ini"));
    ini->WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"),
                     QStringLiteral("TESTUSER0000000000000000000000AB"));
    closeAnswer = c.answer;
    TMainForm& f = Create();
    f.show();
    auto* close = f.findChild<QWidget*>(QStringLiteral("ButtonClose"));
    ASSERT_NE(close, nullptr);
    // Below the window's top sizing band.
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(f.Closing(), c.closing) << c.answer;
    EXPECT_EQ(f.isVisible(), c.answer == cprCancel) << c.answer;
    EXPECT_EQ(ini->ReadString(QStringLiteral("Settings"), QStringLiteral("CloseToTray"), QString()),
              QString::fromUtf8(c.stored))
        << c.answer;
    form.reset();
    session.reset();
  }
  // A stored choice no longer asks.
  ini->WriteString(QStringLiteral("Settings"), QStringLiteral("CloseToTray"), QStringLiteral("1"));
  closeAnswer = cprExit;
  TMainForm& f = Create();
  f.show();
  QTest::mouseClick(f.findChild<QWidget*>(QStringLiteral("ButtonClose")), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_FALSE(f.Closing());
  EXPECT_FALSE(f.isVisible());
}

// The one top-level window of type T on screen, or null.
template <typename T>
T* ShownWindow() {
  T* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
  return found;
}

QAction* MenuEntry(TMainForm& f, const QString& text) {
  for (QAction* a : f.Tray().Menu().actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST_F(MainFormTest, TheMenuOpensSettingsAboutAndUpdateAndARefusedCompulsoryUpdateEnds) {
  service.Control("POST", "/version",
                  QJsonObject{{"versionNumber", "9.0.0"},
                              {"downloadUrl", "/download/ZefoSetup.exe"},
                              {"description", QStringLiteral("更快")},
                              {"minSupportVersion", "9.0.0"}});
  TMainForm& f = Create();
  f.show();
  // The version reply offers the compulsory update over everything.
  ASSERT_TRUE(WaitFor([] { return CurrentUpdateWindow() && CurrentUpdateWindow()->isVisible(); }));
  TUpdateForm* update = CurrentUpdateWindow();
  EXPECT_TRUE(update->ForceUpdate());
  EXPECT_EQ(update->windowModality(), Qt::ApplicationModal);

  // 设置: one window, kept; 主面板始终在前 takes effect on 确定 at once.
  ASSERT_NE(MenuEntry(f, QStringLiteral("设置")), nullptr);
  MenuEntry(f, QStringLiteral("设置"))->trigger();
  auto* settings = ShownWindow<TSettingForm>();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  settings->MainpanelOnTop->SetChecked(true);
  QTest::mouseClick(settings->ImageButton1, Qt::LeftButton);
  EXPECT_FALSE(settings->isVisible());
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  MenuEntry(f, QStringLiteral("设置"))->trigger();
  EXPECT_EQ(ShownWindow<TSettingForm>(), settings);
  settings->close();

  MenuEntry(f, QStringLiteral("关于"))->trigger();
  auto* about = ShownWindow<TAboutForm>();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->LabelVersion->text(), GetProductVersion());
  about->close();

  // 更新 shows the same offer again; refusing it ends the client.
  MenuEntry(f, QStringLiteral("更新"))->trigger();
  EXPECT_EQ(CurrentUpdateWindow(), update);
  EXPECT_FALSE(f.Closing());
  QTest::mouseClick(update->ButtonCancel, Qt::LeftButton);
  EXPECT_TRUE(f.Closing());
  FreeUpdateWindow();
}

QJsonObject VersionReply(const QString& version, const QString& min) {
  return QJsonObject{{"versionNumber", version},
                     {"downloadUrl", "/download/ZefoSetup.exe"},
                     {"description", QStringLiteral("更快")},
                     {"minSupportVersion", min}};
}

// An optional offer is an ordinary window beside a usable panel; turned
// down, that version is not offered at the next start.
TEST_F(MainFormTest, AnOptionalOfferLeavesThePanelUsableAndATurnedDownOneStaysAway) {
  const test::ScopeGuard freed([] { FreeUpdateWindow(); });
  ASSERT_TRUE(service.SetVersionReply(VersionReply("9.0.0", "1.0.0")));
  {
    TMainForm& f = Create();
    f.show();
    ASSERT_TRUE(WaitFor([] { return CurrentUpdateWindow() && CurrentUpdateWindow()->isVisible(); }));
    TUpdateForm* update = CurrentUpdateWindow();
    EXPECT_FALSE(update->ForceUpdate());
    EXPECT_EQ(update->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The panel answers meanwhile.
    ASSERT_TRUE(WaitFor([&] { return Rows() > 1; }));
    QTest::mouseClick(f.Header().TabRecent, Qt::LeftButton);
    EXPECT_TRUE(f.Lists().RecentPage()->isVisibleTo(&f));
    QTest::mouseClick(update->ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(update->isVisible());
    EXPECT_FALSE(f.Closing());
    EXPECT_EQ(ini->ReadString(QStringLiteral("Settings"), QStringLiteral("DeclinedVersion"), QString()),
              QStringLiteral("9.0.0"));
  }
  FreeUpdateWindow();
  // The next start: the list, and no offer.
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && Rows() > 1; }));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(CurrentUpdateWindow(), nullptr);
}

// "更新" asks the service there and then, says so, and shows the answer or
// why there is none.
TEST_F(MainFormTest, TheMenusUpdateAsksTheServiceNow) {
  const test::ScopeGuard freed([] { FreeUpdateWindow(); });
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived(); }));
  EXPECT_EQ(CurrentUpdateWindow(), nullptr) << "the service offers this very version at first";
  // A newer version since the start's reply.
  ASSERT_TRUE(service.SetVersionReply(VersionReply("9.0.0", "1.0.0")));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  service.ClearRequests();
  MenuEntry(f, QStringLiteral("更新"))->trigger();
  TUpdateForm* update = CurrentUpdateWindow();
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(update->isVisible());
  EXPECT_EQ(update->Label3->text(), QStringLiteral("正在检查更新..."));
  ASSERT_TRUE(WaitFor([&] { return update->State() == TUpdateForm::TState::Offer; }));
  EXPECT_EQ(update->LabelNewVersion->text(), QStringLiteral("发现新版本：9.0.0"));
  EXPECT_EQ(update->windowModality(), Qt::NonModal);
  EXPECT_EQ(Requests(QStringLiteral("/version/update")), 1);

  const struct {
    const char* name;
    test::TFailure failure;
    QString text;
  } errors[] = {
      {"unreachable", test::StatusReply(503, 1), QStringLiteral("无法连接更新服务，请稍候重试")},
      {"unreadable", test::BodyReply("<html>busy</html>", 1),
       QStringLiteral("更新服务的回复无法识别，请稍候重试")},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.name);
    update->close();
    ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), c.failure));
    MenuEntry(f, QStringLiteral("更新"))->trigger();
    EXPECT_EQ(CurrentUpdateWindow(), update);
    EXPECT_TRUE(update->isVisible());
    EXPECT_EQ(update->Label3->text(), QStringLiteral("正在检查更新..."));
    ASSERT_TRUE(WaitFor([&] { return update->State() == TUpdateForm::TState::CheckFailed; }));
    EXPECT_TRUE(update->PanelLatest->isVisibleTo(update));
    EXPECT_EQ(update->Label3->text(), c.text);
  }
  EXPECT_FALSE(f.Closing());
}

// The cached list is on screen while the version check has no answer; the
// answer, when it comes, still decides: a compulsory update stops the client.
TEST_F(MainFormTest, TheCachedListShowsWhileTheVersionCheckRunsAndTheGateStillHolds) {
  const test::ScopeGuard freed([] { FreeUpdateWindow(); });
  {
    TDBResources cached(*cache);
    cached.SetUserName(user->GetLoginName());
    cached.Merge(*TJSON2Resources::FromJSON(
        ListText({Resource("a", "2026-12-01 08:00:00"), Resource("b", "2026-12-03 08:00:00")})));
  }
  ASSERT_TRUE(KeepVersionCheckFailing());
  TMainForm& f = Create();
  f.show();
  EXPECT_EQ(Order(), (QStringList{"b", "a", "+"}));
  EXPECT_EQ(f.LoadingItem(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/version/update")) >= 3; }));
  EXPECT_EQ(Order(), (QStringList{"b", "a", "+"}));
  EXPECT_EQ(f.LoadingItem(), nullptr);
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 0) << "the service's list waits for the version";

  // The reply comes, and the update it announces is compulsory.
  ASSERT_TRUE(service.Reset());
  ASSERT_TRUE(service.SetVersionReply(VersionReply("9.0.0", "9.0.0")));
  ASSERT_TRUE(WaitFor([] { return CurrentUpdateWindow() && CurrentUpdateWindow()->isVisible(); }));
  TUpdateForm* update = CurrentUpdateWindow();
  EXPECT_TRUE(update->ForceUpdate());
  EXPECT_EQ(update->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource")) >= 1; }));
  QTest::mouseClick(update->ButtonCancel, Qt::LeftButton);
  EXPECT_TRUE(f.Closing());
}

TEST_F(MainFormTest, SystemCloseHidesAndOnlyExitEnds) {
  TMainForm& f = Create();
  f.show();
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(f.Closing());
  QAction* exit = nullptr;
  for (QAction* a : f.Tray().Menu().actions())
    if (a->text() == QStringLiteral("退出")) exit = a;
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_TRUE(f.Closing());
}

TEST_F(MainFormTest, PushedUpdateMovesItsEntryToTheTop) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  ASSERT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
  // The posters first: one that arrives later puts its show on top again
  // when that show has unread updates.
  const auto follows = std::dynamic_pointer_cast<TResourceManager>(session->SubscriptionsMgr());
  ASSERT_TRUE(WaitFor([&] { return follows->PendingDownloads() == 0; }));
  const QStringList before = Order();
  const QString last = before.at(before.size() - 2);
  ASSERT_FALSE(service.AddNews(last).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return Order().first() == last; }, 5000));
  EXPECT_GT(f.FollowItem(last)->UpdateCount(), 0);
  EXPECT_EQ(f.Tray().Icon().toolTip(), QStringLiteral("有更新"));
}

// Update pop-ups ------------------------------------------------------------

TEST_F(MainFormTest, APopUpsFooterOpensThePanelOnTheFollowList) {
  TMainForm& f = Create({QStringLiteral("-tray")});
  f.SwitchPage(2);
  for (int i = 1; i <= 4; ++i) {
    auto info = std::make_shared<TResourceInfo>();
    info->FdwResID = QStringLiteral("p%1").arg(i);
    info->FstrResName = QStringLiteral("琅琊榜");
    f.PopupMgr().AddUpdate(info);
  }
  TPopupForm2* popup = f.PopupMgr().UpdateForm();
  ASSERT_TRUE(popup->Panel1->isVisibleTo(popup));
  QTest::mouseClick(popup->LabelText, Qt::LeftButton);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.y(), 0) << "out of its parking place";
  EXPECT_EQ(f.ActivePage(), 1);
  EXPECT_EQ(popup->GetCount(), 4) << "the pop-up keeps what it tells";
}

TEST_F(MainFormTest, APushedUpdatePopsUpAndItsEntryOpensTheShowMarkedRead) {
  QStringList calls;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr&) -> IDetailWindow* {
    return new TRecordingDetail(calls);
  };
  TMainForm& f = CreateWithAReadShow();
  const QString rid = PushNewsOfAReadShow();
  ASSERT_FALSE(rid.isEmpty());
  TPopupForm2* popup = f.PopupMgr().UpdateForm();
  ASSERT_TRUE(WaitFor([&] { return popup->GetCount() == 1 && popup->isVisible(); }, 5000))
      << popup->GetCount() << " " << session->UnreadCount() << " " << f.PopupMgr().SupTimer()->isActive();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popup->geometry(), QRect(area.right() + 1 - 292 - 5, area.bottom() + 1 - 97 - 5, 292, 97));

  auto* entry = qobject_cast<TUpdateItem*>(popup->Entry(rid));
  ASSERT_TRUE(entry);
  QTest::mouseClick(entry->ResName, Qt::LeftButton);
  EXPECT_EQ(calls.value(0), "SetData " + rid);
  EXPECT_EQ(session->SubscriptionsMgr()->GetItem(rid)->GetUpdateCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return Requests("/resetRemind/" + rid) == 1; }));
  EXPECT_EQ(popup->GetCount(), 0);
  EXPECT_FALSE(popup->isVisible());
}

// With "使用系统通知" the pushed update goes to the desktop's notification
// service (a stand-in on a private bus), and its "打开" opens the show as
// the pop-up's entry does.
TEST_F(MainFormTest, WithSystemNotificationsAPushedUpdateIsANoticeWhoseOpenShowsTheShow) {
  test::TSessionBus bus;
  if (bus.Address().isEmpty()) GTEST_SKIP() << "no private session bus (dbus-daemon did not start)";
  test::TNotificationStandIn notices(bus.Address(), QStringLiteral("service"));
  ASSERT_TRUE(notices.Serving());
  ASSERT_TRUE(TConfig(*ini).SetSystemNotification(true));
  QStringList calls;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr&) -> IDetailWindow* {
    return new TRecordingDetail(calls);
  };
  TMainForm& f = CreateWithAReadShow();
  f.PopupMgr().SetNotifier(std::make_unique<TDesktopNotifier>(bus.Connect(QStringLiteral("client"))));
  const QString rid = PushNewsOfAReadShow();
  ASSERT_FALSE(rid.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return notices.Calls.size() == 1; }, 5000));
  const IResourceInfoPtr info = session->SubscriptionsMgr()->GetItem(rid);
  EXPECT_EQ(notices.Calls[0].summary, info->GetResName());
  EXPECT_EQ(notices.Calls[0].body, EscapeNoticeMarkup(info->GetStatus()));
  EXPECT_GT(info->GetUpdateCount(), 0);
  EXPECT_EQ(f.PopupMgr().UpdateForm()->GetCount(), 0);
  EXPECT_FALSE(f.PopupMgr().UpdateForm()->isVisible());

  ASSERT_TRUE(WaitFor([&] { return f.PopupMgr().Notifier()->Shown().contains(rid); }));
  notices.InvokeAction(notices.Calls[0].id, QStringLiteral("default"));
  ASSERT_TRUE(WaitFor([&] { return !calls.isEmpty(); }));
  EXPECT_EQ(calls.value(0), "SetData " + rid);
  EXPECT_EQ(info->GetUpdateCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return Requests("/resetRemind/" + rid) == 1; }));
  // The notifier and its bus go before the bus's daemon.
  form.reset();
}

// The recently watched page ------------------------------------------------

TEST_F(MainFormTest, TheRecentPageShowsTheHistoryInReplyOrderAndAPlayGoesOnTop) {
  QStringList calls;
  TRecordingDetail* detail = nullptr;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr&) -> IDetailWindow* {
    return detail = new TRecordingDetail(calls);
  };
  // 10010 has no poster at all: it shows with the default one.
  ASSERT_TRUE(service.SetHistory(user->GetLoginName(), {"10007", "10010", "10003", "10002"}));
  TMainForm& f = Create();
  f.show();
  const QStringList history{"10007", "10010", "10003", "10002"};
  ASSERT_TRUE(WaitFor([&] { return f.RecentList().Ids() == history; }, 10000))
      << f.RecentList().Ids().join(",").toStdString();
  // Each new resource was asked for in full once; those replies keep the order.
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource/load/10002")) == 1; }));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(f.RecentList().Ids(), history);

  // The tab reloads the history each time; nothing is doubled.
  f.SwitchPage(2);
  f.SwitchPage(1);
  f.SwitchPage(2);
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/play/listProgress")) >= 3; }));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(f.RecentList().Ids(), history);
  ASSERT_TRUE(f.RecentList().Item("10007"));
  EXPECT_TRUE(f.RecentList().Item("10007")->isVisible());

  // A play in the detail window puts its resource on top at once; a new one
  // is asked for once.
  f.OpenDetails(QStringLiteral("10003"));
  ASSERT_TRUE(detail);
  detail->OnRecents(f.RecentList().Info(QStringLiteral("10003")));
  EXPECT_EQ(f.RecentList().Ids().first(), QStringLiteral("10003"));
  QString fresh;  // followed, not in the history
  for (const QString& id : Order())
    if (id != "+" && !history.contains(id)) fresh = id;
  const IResourceInfoPtr followed = session->SubscriptionsMgr()->GetItem(fresh);
  ASSERT_TRUE(followed);
  detail->OnRecents(followed);
  EXPECT_EQ(f.RecentList().Ids().first(), followed->GetResID());
  EXPECT_EQ(f.RecentList().Count(), 5);
  EXPECT_TRUE(WaitFor([&] { return Requests("/resource/load/" + followed->GetResID()) == 1; }));
  // Followed resources show as followed on the recent page.
  ASSERT_TRUE(f.RecentList().Item(followed->GetResID()));
  EXPECT_TRUE(f.RecentList().Item(followed->GetResID())->Followed());
  EXPECT_FALSE(f.RecentList().Item("10010")->Followed());

  // A user switch empties the page; the next history fills it again.
  session->ClearUserData();
  EXPECT_EQ(f.RecentList().Count(), 0);
}

// Nothing played yet: the recent page says so, until a play fills it, and
// again once a user switch empties it.
TEST_F(MainFormTest, TheRecentPageWithNothingPlayedSaysSo) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  f.SwitchPage(2);
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/play/listProgress")) >= 1; }));
  QTest::qWait(50);
  ASSERT_EQ(f.RecentList().Count(), 0);
  QLabel* empty = f.findChild<QLabel*>(QStringLiteral("LabelRecentEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_TRUE(empty->text().startsWith(QStringLiteral("还没有观看记录"))) << empty->text().toStdString();
  EXPECT_TRUE(empty->parentWidget()->rect().contains(empty->geometry()));
  EXPECT_GT(empty->height(), 20);

  QString followed;
  for (const QString& id : Order())
    if (id != "+") followed = id;
  ASSERT_FALSE(followed.isEmpty());
  f.RecentList().PutOnTop(session->SubscriptionsMgr()->GetItem(followed));
  EXPECT_FALSE(empty->isVisible());
  session->ClearUserData();
  EXPECT_TRUE(empty->isVisible());
}

TEST_F(MainFormTest, AHistoryReplyThatCannotBeReadChangesNothing) {
  ASSERT_TRUE(service.SetHistory(user->GetLoginName(), {"10007"}));
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return f.RecentList().Count() == 1; }, 10000));
  for (const test::TFailure& failure :
       {test::BodyReply(QByteArrayLiteral("not json")),
        test::BodyReply(QByteArrayLiteral(R"({"code":0,"result":[]})")), test::StatusReply(500)}) {
    ASSERT_TRUE(service.SetHistory(user->GetLoginName(), {"10002"}));
    ASSERT_TRUE(service.InjectFailure(QStringLiteral("/play/listProgress"), failure));
    const int before = Requests(QStringLiteral("/play/listProgress"));
    f.SwitchPage(2);
    ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/play/listProgress")) > before; }));
    ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
    EXPECT_EQ(f.RecentList().Ids(), QStringList{"10007"});
  }
}

// Pushed feeds -------------------------------------------------------------

TEST_F(MainFormTest, ARecommendationOfAFollowedResourceAndAWishAlreadyFollowedAreDropped) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  ASSERT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
  const QString followed = Order().first();
  const auto push = [&](const char* kind, const QStringList& rids) {
    return service
        .Control("POST", "/push",
                 {{"user", user->GetLoginName()}, {"kind", kind}, {"rids", QJsonArray::fromStringList(rids)}})
        .toObject()
        .value("ok")
        .toBool();
  };
  ASSERT_TRUE(push("RecommendList", {followed, "10030"}));
  ASSERT_TRUE(push("WishList", {followed, "10031"}));
  // The wish is followed without asking.
  ASSERT_TRUE(WaitFor([&] { return session->SubscriptionsMgr()->Has(QStringLiteral("10031")); }, 10000));
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/follow")) >= 1; }));
  ASSERT_TRUE(WaitFor([&] { return f.PopupMgr().RecommendForm()->GetCount() == 1; }, 10000));
  EXPECT_EQ(f.PopupMgr().WishForm()->GetCount(), 1);
}

// A pushed feed of thousands of fulfilled wishes: all are followed in one
// batch, their follow requests go a few at a time, and the wish window makes
// entries for the newest few only.
TEST_F(MainFormTest, AHugeWishFeedIsFollowedInOneBatchAndAskedForAFewAtATime) {
  // Real delays: shortened, the push connection would give each part of the
  // long message 2 ms to arrive.
  SetDelayScaleForTesting(1.0);
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  ASSERT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
  const int before = session->SubscriptionsMgr()->Count();
  constexpr int kFeed = 500;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QJsonArray wishes;
  for (int i = 0; i < kFeed; ++i) {
    QJsonObject r = Resource(QString::number(700000 + i), time);
    r.insert("placard", QString());  // no poster to wait for: the whole feed at once
    wishes.append(r);
  }
  service.ClearRequests();
  const QJsonObject feed{{"code", 1}, {"message", "WishList"}, {"result", wishes}};
  ASSERT_TRUE(service.Push(user->GetLoginName(), QJsonDocument(feed).toJson(QJsonDocument::Compact)));
  ASSERT_TRUE(WaitFor([&] { return session->SubscriptionsMgr()->Count() == before + kFeed; }, 10000));
  TPopupForm2* popup = f.PopupMgr().WishForm();
  EXPECT_EQ(popup->GetCount(), kFeed);
  EXPECT_EQ(popup->List().size(), kPopupLiveEntries);

  // Every follow reaches the service, never more than a few at once. A
  // loaded machine (sanitizers, tests side by side) is slow, not stuck: the
  // wait goes on while the follows keep coming.
  int most = 0;
  int arrived = 0;
  for (int before = -1; arrived != kFeed && arrived > before;) {
    before = arrived;
    WaitFor(
        [&] {
          most = qMax(most, TQueryThread::LiveCount());
          arrived = Requests(QStringLiteral("/follow"));
          return arrived == kFeed;
        },
        20000);
  }
  ASSERT_EQ(arrived, kFeed);
  // Besides the requests: the push connection's thread and at most a few others.
  EXPECT_LE(most, kMaxRunningRequests + 3);
}

// The search panel ---------------------------------------------------------

TEST_F(MainFormTest, TheSearchPanelFindsByNameInitialsAndPinyin) {
  QStringList calls;
  windows.CreateDetailWindow = [&](const IResourceManagerPtr&) -> IDetailWindow* {
    return new TRecordingDetail(calls);
  };
  ASSERT_TRUE(service.SetHistory(user->GetLoginName(), {"10020"}));
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  ASSERT_TRUE(WaitFor([&] { return f.RecentList().Count() == 1; }, 10000));
  ASSERT_TRUE(session->SubscriptionsMgr()->Has(QStringLiteral("10012")));  // 红楼梦

  QTest::mouseClick(f.Header().LabelInput, Qt::LeftButton);
  TSearchPanel& search = f.Search();
  ASSERT_TRUE(search.isVisible());
  EXPECT_EQ(search.geometry(), QRect(1, 98, 290, 33 + 32 + f.Lists().height() - 1));
  EXPECT_EQ(f.focusWidget(), search.Edit());
  // An empty text shows everything and no library offer.
  const int all = session->SubscriptionsMgr()->Count() + 1;
  EXPECT_EQ(search.VisibleIds().size(), all);
  EXPECT_FALSE(search.SearchItem()->isVisible());

  for (const char* text : {"hlm", "HONGLOU", "红楼", "loum"}) {
    search.Edit()->setText(QString::fromUtf8(text));
    EXPECT_EQ(search.VisibleIds(), QStringList{"10012"}) << text;
  }
  // The recently watched resource is found too, as not followed.
  search.Edit()->setText(f.RecentList().Info("10020")->GetResName());
  ASSERT_EQ(search.VisibleIds(), QStringList{"10020"});
  ASSERT_TRUE(search.Item("10020"));
  EXPECT_FALSE(search.Item("10020")->Followed());
  EXPECT_TRUE(search.SearchItem()->isVisible());

  // Enter opens the result shown first.
  search.Edit()->setText(QStringLiteral("hlm"));
  QTest::keyClick(search.Edit(), Qt::Key_Return);
  EXPECT_EQ(calls.first(), QStringLiteral("SetData 10012"));

  // Nothing found: the library searches the text.
  search.Edit()->setText(QStringLiteral("zzz\x01"));
  EXPECT_TRUE(search.VisibleIds().isEmpty());
  EXPECT_EQ(search.SearchItem()->lbl1->text(), QStringLiteral("没找到？"));
  EXPECT_EQ(search.SearchItem()->Label1->text(), QStringLiteral("去资源库搜索 zzz\x01"));
  QTest::keyClick(search.Edit(), Qt::Key_Enter);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->Searched, QStringList{"zzz\x01"});

  // A very long pasted text is handled at once.
  search.Edit()->setText(QString(30000, QLatin1Char('h')) + QChar(7));
  EXPECT_TRUE(search.VisibleIds().isEmpty());

  QTest::keyClick(search.Edit(), Qt::Key_Escape);
  EXPECT_FALSE(search.isVisible());
}

TEST_F(MainFormTest, AResourceFollowedAfterTheFirstOpeningShowsAtTheNextOne) {
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() > 2; }));
  f.OpenSearch();
  const int before = f.Search().VisibleIds().size();
  auto info = std::make_shared<TResourceInfo>();
  info->FdwResID = QStringLiteral("10040");
  info->FstrResName = QStringLiteral("新来的剧");
  session->Follow(info);
  EXPECT_EQ(f.Search().VisibleIds().size(), before);
  emit f.Search().CloseButton()->Clicked();
  EXPECT_FALSE(f.Search().isVisible());
  f.OpenSearch();
  EXPECT_EQ(f.Search().VisibleIds().size(), before + 1);
  f.Search().Edit()->setText(QStringLiteral("xld"));
  EXPECT_EQ(f.Search().VisibleIds(), QStringList{"10040"});
  // A user switch takes the other user's shows out of the results.
  session->ClearUserData();
  f.OpenSearch();
  EXPECT_TRUE(f.Search().VisibleIds().isEmpty());
}

// Text from the service, the pages and the user ---------------------------

// A show named like markup is drawn as the characters it holds wherever it
// appears: drawn as markup, "<img src=...>" would make the panel read local
// files at every start (the name is cached).
TEST_F(MainFormTest, TextFromTheServiceShowsAsTheCharactersItHolds) {
  const QString name = QStringLiteral("<b>BOLD</b>");
  const QString status = QStringLiteral("<i>更新至3集</i>");
  const QString time =
      QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QJsonObject hostile = Resource(QStringLiteral("99301"), time, 1, status);
  hostile.insert("resName", name);
  // A poster on disk: an update pops up only with one.
  hostile.insert("placard", service.HttpUrl() + QStringLiteral("/poster/10001.png"));
  ASSERT_TRUE(
      service.InjectFailure(QStringLiteral("/resource"), test::BodyReply(ListText({hostile}).toUtf8())));
  TMainForm& f = Create();
  f.show();
  ASSERT_TRUE(WaitFor([&] { return session->Chain().VersionReceived() && !f.LoadingItem() && Rows() == 2; }));

  // The follow list.
  test::ExpectShownAsIs(f.Lists().FollowPage(), name);
  test::ExpectShownAsIs(f.Lists().FollowPage(), status);

  // A pop-up of a pushed update.
  ASSERT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
  hostile.insert("updateCount", 2);
  const QJsonObject update{{"code", 1}, {"message", "ResourceUpdate"}, {"result", QJsonArray{hostile}}};
  ASSERT_TRUE(service.Push(user->GetLoginName(), QJsonDocument(update).toJson(QJsonDocument::Compact)));
  TPopupForm2* popup = f.PopupMgr().UpdateForm();
  ASSERT_TRUE(WaitFor([&] { return popup->GetCount() == 1; }, 5000));
  test::ExpectShownAsIs(popup, name);

  // The search panel: a result, and the library offer with the typed text.
  f.OpenSearch();
  f.Search().Edit()->setText(QStringLiteral("<b>BOLD"));
  ASSERT_EQ(f.Search().VisibleIds(), QStringList{"99301"});
  test::ExpectShownAsIs(&f.Search(), name);
  f.Search().Edit()->setText(QStringLiteral("<i>zz</i>"));
  ASSERT_TRUE(f.Search().VisibleIds().isEmpty());
  test::ExpectShownAsIs(f.Search().SearchItem(), QStringLiteral("去资源库搜索 <i>zz</i>"));

  // The header's profile name.
  session->ShowProfile(QStringLiteral("<u>me</u>"), QString(), QString());
  test::ExpectShownAsIs(&f.Header(), QStringLiteral("<u>me</u>"));
}

}  // namespace
