// The session without any window, against a real reference service: what
// its calls do to the follow list, the cache and the service, and what it
// signals, with every delay shortened.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "LogCapture.h"
#include "NetTestUtil.h"
#include "ReadOnlyFolder.h"
#include "RefService.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "data/DBResources.h"
#include "data/T_JSON2Resources.h"
#include "data/T_ResourceManager.h"
#include "data/store/Downloader.h"
#include "data/store/LocalCache.h"
#include "net/Executable.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "net/push/PushConnection.h"
#include "session/ExternalResourceManager.h"
#include "session/Session.h"
#include "session/StartupChain.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "shell/IniHelper.h"
#include "shell/UserInfo.h"

using namespace zefo;
using test::WaitFor;

namespace {

QJsonObject Resource(const QString& rid, const QString& time, int updates = 0) {
  return QJsonObject{{"rid", rid},
                     {"resName", QStringLiteral("剧 ") + rid},
                     {"updateTime", time},
                     {"placard", QString()},
                     {"updateCount", updates}};
}

QString ListText(const QJsonArray& result, const char* message = "ok") {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"message", message}, {"result", result}})
                               .toJson(QJsonDocument::Compact));
}

IResourceInfoPtr Record(const QString& rid, const QString& name) {
  auto info = std::make_shared<TResourceInfo>();
  info->FdwResID = rid;
  info->FstrResName = name;
  info->FstrUpdateTime = QStringLiteral("2026-12-01 08:00:00");
  return info;
}

QString LoginJson(const QString& idstr, bool bind, const QString& nickname, const QString& avatar) {
  QJsonObject user{
      {"name", QStringLiteral("测试用户")}, {"idstr", idstr}, {"Bind", bind}, {"profileImageUrl", avatar}};
  if (bind) user.insert("nickname", nickname);
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"user", QJsonArray{user}}}).toJson());
}

const char* KindName(TPopupKind kind) {
  switch (kind) {
    case TPopupKind::Update:
      return "update";
    case TPopupKind::Wish:
      return "wish";
    case TPopupKind::Recommend:
      return "recommend";
  }
  return "";
}

// Every signal of a session, as a line of text, in the order raised.
class TSignals {
 public:
  explicit TSignals(TSession& s) {
    const auto note = [this](const QString& line) { Lines << line; };
    QObject* c = &FContext;
    QObject::connect(&s, &TSession::NewVersion, c,
                     [=](const TUpdateInfo& info) { note("NewVersion " + info.Version); });
    QObject::connect(&s, &TSession::VersionReceived, c, [=] { note("VersionReceived"); });
    QObject::connect(&s, &TSession::VersionChecked, c,
                     [=](const TUpdateInfo& info) { note("VersionChecked " + info.Version); });
    QObject::connect(&s, &TSession::VersionCheckFailed, c, [=](TVersionCheckError error) {
      note(error == TVersionCheckError::Unreachable ? "VersionCheckFailed unreachable"
                                                    : "VersionCheckFailed unreadable");
    });
    QObject::connect(&s, &TSession::CachedListLoaded, c, [=] { note("CachedListLoaded"); });
    QObject::connect(&s, &TSession::SubscriptionsLoaded, c, [=] { note("SubscriptionsLoaded"); });
    QObject::connect(&s, &TSession::FollowListChanged, c,
                     [this, note](const std::vector<TCollectionChange>& changes, bool newAtTop,
                                  const std::vector<IResourceInfoPtr>& records) {
                       Batches.push_back(changes);
                       Records.push_back(records);
                       note(newAtTop ? "FollowListChanged at top" : "FollowListChanged");
                     });
    QObject::connect(&s, &TSession::MarkedRead, c, [=](const QString& id) { note("MarkedRead " + id); });
    QObject::connect(&s, &TSession::UpdateSignChanged, c,
                     [=](bool on) { note(on ? "UpdateSign on" : "UpdateSign off"); });
    QObject::connect(&s, &TSession::PopUp, c, [=](TPopupKind kind, const IResourceInfoPtr& info) {
      note(QStringLiteral("PopUp %1 %2").arg(QLatin1String(KindName(kind)), info->GetResID()));
    });
    QObject::connect(&s, &TSession::PopupBatch, c,
                     [=](bool begins) { note(begins ? "PopupBatch begins" : "PopupBatch ends"); });
    QObject::connect(&s, &TSession::UserDataCleared, c, [=] { note("UserDataCleared"); });
    QObject::connect(&s, &TSession::RecentOnTop, c,
                     [=](const IResourceInfoPtr& info) { note("RecentOnTop " + info->GetResID()); });
    QObject::connect(&s, &TSession::DetailsOpened, c,
                     [this, note](const IResourceInfoPtr& info, const IEpisodeMgrPtr& eps) {
                       Episodes << eps;
                       note("DetailsOpened " + info->GetResID());
                     });
    QObject::connect(&s, &TSession::ProfileShown, c,
                     [=, &s] { note("ProfileShown " + s.User().ProfileName()); });
    QObject::connect(&s, &TSession::LoggedOut, c, [=] { note("LoggedOut"); });
    QObject::connect(&s, &TSession::LoginNotStored, c,
                     [=](const QString& folder) { note("LoginNotStored " + folder); });
  }
  // The lines that start with one of the prefixes.
  QStringList Only(const QStringList& prefixes) const {
    QStringList picked;
    for (const QString& line : Lines)
      for (const QString& prefix : prefixes)
        if (line.startsWith(prefix)) {
          picked << line;
          break;
        }
    return picked;
  }
  void Clear() {
    Lines.clear();
    Batches.clear();
    Records.clear();
    Episodes.clear();
  }

  QStringList Lines;
  std::vector<std::vector<TCollectionChange>> Batches;
  std::vector<std::vector<IResourceInfoPtr>> Records;  // beside Batches
  QList<IEpisodeMgrPtr> Episodes;

 private:
  QObject FContext;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDelayScaleForTesting(0.002);
    InitSynchronize();
    ASSERT_TRUE(service.Ok());
    service.ExportEnvironment();
    dir = test::MakeTempDir(QStringLiteral("session"));
    ini = std::make_unique<TIniHelper>(dir + QStringLiteral("/config.ini"));
    // Not a first run.
    ini->WriteString(QStringLiteral("UserInfo"), QStringLiteral("UserId"),
                     QStringLiteral("TESTUSER0000000000000000000000CD"));
    user = std::make_unique<TUserInfo>(*ini);
    cache = std::make_unique<TDataModule2>();
    ASSERT_TRUE(cache->init(dir + QStringLiteral("/cache.db")));
  }
  void TearDown() override {
    Quit();
    SetDelayScaleForTesting(1.0);
  }
  // A new run: the session started, its signals recorded.
  TSession& Start() {
    Quit();
    session = std::make_unique<TSession>(*ini, *user, *cache, QStringList());
    seen = std::make_unique<TSignals>(*session);
    session->Start();
    return *session;
  }
  // Started, with the service's follow list taken in and the push connection up.
  TSession& StartLoaded() {
    TSession& s = Start();
    EXPECT_TRUE(WaitFor([&] { return seen->Lines.contains("SubscriptionsLoaded"); }));
    EXPECT_TRUE(service.WaitForPushLogin(user->GetLoginName()));
    return s;
  }
  // Until the posters of the list are in and the play history has come:
  // what the session signals afterwards is what the test does.
  void Settle() {
    const auto follows = std::dynamic_pointer_cast<TResourceManager>(session->SubscriptionsMgr());
    EXPECT_TRUE(WaitFor([&] {
      return follows->PendingDownloads() == 0 && Requests(QStringLiteral("/play/listProgress")) >= 1;
    }));
    EXPECT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  }
  // Every reply has been handled; the push connection's thread lives on.
  bool RepliesHandled() const {
    return test::RepliesHandled(session && session->Push().HasSocketThread() ? 1 : 0);
  }
  // The batches that add or remove (a poster that arrives is an update).
  std::vector<std::vector<TCollectionChange>> Structural() const {
    std::vector<std::vector<TCollectionChange>> batches;
    for (const auto& batch : seen->Batches)
      for (const TCollectionChange& change : batch)
        if (change.second != cnkUpdated) {
          batches.push_back(batch);
          break;
        }
    return batches;
  }
  // The run ends: the cache is written, every request ends.
  void Quit() {
    seen.reset();
    session.reset();
    TWorkerRegistry::ShutdownAll(5000);
    TWorkerRegistry::ResetShutdownForTesting();
  }
  int Requests(const QString& path) {
    int n = 0;
    for (const test::TRecordedRequest& r : service.Requests()) n += r.path == path;
    return n;
  }
  // The paths asked for, in the order the service got them.
  QStringList Paths() {
    QStringList paths;
    for (const test::TRecordedRequest& r : service.Requests()) paths << r.path;
    return paths;
  }
  // What the cache holds for the current user.
  bool Cached(const QString& id) {
    TDBResources cached(*cache);
    cached.SetUserName(user->GetLoginName());
    return cached.Has(id);
  }
  QStringList Follows() const {
    QStringList ids;
    for (const TCollectionPair& pair : session->SubscriptionsMgr()->toArray()) ids << pair.first;
    ids.sort();
    return ids;
  }

  test::RefService service;
  QString dir;
  std::unique_ptr<TIniHelper> ini;
  std::unique_ptr<TUserInfo> user;
  std::unique_ptr<TDataModule2> cache;
  std::unique_ptr<TSession> session;
  std::unique_ptr<TSignals> seen;
};

// The start-up chain ------------------------------------------------------

// The version reply comes first, however often it has to be asked for; then
// the cached list, then the service's; the push connection and the play
// history follow the service's list.
TEST_F(SessionTest, TheStartUpChainLoadsTheFollowListAfterTheVersionReply) {
  const struct {
    const char* name;
    QString path;
    int failures;
    int versions, lists;
  } cases[] = {
      {"as it is", QString(), 0, 1, 1},
      {"the version check failing twice", QStringLiteral("/version/update"), 2, 3, 1},
      {"the follow list failing once", QStringLiteral("/resource"), 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service.Reset());
    if (c.failures > 0) {
      ASSERT_TRUE(service.InjectFailure(c.path, test::StatusReply(500, c.failures)));
    }
    TSession& s = Start();
    // The server time is asked for beside the chain, on a thread of its own:
    // its request may reach the service after the chain's last one.
    ASSERT_TRUE(WaitFor([&] {
      return s.Push().IpInited() && Requests(QStringLiteral("/play/listProgress")) == 1 &&
             seen->Lines.contains("SubscriptionsLoaded") && Requests(QStringLiteral("/systemTime")) >= 1;
    }));
    const QStringList paths = Paths();
    EXPECT_EQ(paths.count(QStringLiteral("/version/update")), c.versions);
    EXPECT_EQ(paths.count(QStringLiteral("/resource")), c.lists);
    EXPECT_LT(paths.lastIndexOf(QStringLiteral("/version/update")),
              paths.indexOf(QStringLiteral("/resource")))
        << paths.join(' ').toStdString();
    EXPECT_LT(paths.lastIndexOf(QStringLiteral("/resource")),
              paths.indexOf(QStringLiteral("/play/listProgress")));
    // The cached list at once, and again with every load of the list.
    QStringList expected{"CachedListLoaded", "VersionReceived"};
    for (int i = 0; i < c.lists; ++i) expected << "CachedListLoaded";
    expected << "SubscriptionsLoaded";
    EXPECT_EQ(seen->Only({"VersionReceived", "CachedListLoaded", "SubscriptionsLoaded"}), expected);
    EXPECT_GT(s.SubscriptionsMgr()->Count(), 0);
    Quit();
    service.ClearRequests();
  }
}

// The cached list is there as soon as the run starts, whatever the version
// check does; the service's list still waits for the version reply.
TEST_F(SessionTest, TheCachedListIsThereBeforeTheVersionReply) {
  {
    TDBResources cached(*cache);
    cached.SetUserName(user->GetLoginName());
    cached.Merge(*TJSON2Resources::FromJSON(
        ListText({Resource("a", "2026-12-01 08:00:00"), Resource("b", "2026-12-03 08:00:00")})));
  }
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), test::StatusReply(500, 3)));
  TSession& s = Start();
  EXPECT_EQ(seen->Only({"CachedListLoaded", "VersionReceived"}), QStringList{"CachedListLoaded"});
  EXPECT_EQ(Follows(), (QStringList{"a", "b"}));
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/version/update")) >= 2; }));
  EXPECT_FALSE(s.Chain().VersionReceived());
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 0);
  // The reply comes: the service's list follows it as before.
  ASSERT_TRUE(WaitFor([&] { return seen->Lines.contains("SubscriptionsLoaded"); }));
  const QStringList paths = Paths();
  EXPECT_LT(paths.lastIndexOf(QStringLiteral("/version/update")), paths.indexOf(QStringLiteral("/resource")));
  EXPECT_EQ(seen->Only({"CachedListLoaded", "VersionReceived", "SubscriptionsLoaded"}),
            (QStringList{"CachedListLoaded", "VersionReceived", "CachedListLoaded", "SubscriptionsLoaded"}));
}

// "暂不更新" is kept in the settings for that version: the next runs do not
// offer it again, but a newer version and a compulsory one are offered.
TEST_F(SessionTest, ATurnedDownVersionIsNotOfferedAgainButANewerOrCompulsoryOneIs) {
  const struct {
    const char* name;
    QString declined;
    QString version, min;
    bool offered;
  } cases[] = {
      {"the version turned down", "9.0.0", "9.0.0", "1.0.0", false},
      {"the same, written longer", "9.0", "9.0.0", "1.0.0", false},
      {"a newer one", "9.0.0", "9.0.1", "1.0.0", true},
      {"the version turned down, now compulsory", "9.0.0", "9.0.0", "9.0.0", true},
      {"none turned down", "", "9.0.0", "1.0.0", true},
      {"a stored text that is no version", "x.y", "9.0.0", "1.0.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service.Reset());
    ASSERT_TRUE(service.SetVersionReply(QJsonObject{{"versionNumber", c.version},
                                                    {"downloadUrl", "/download/ZefoSetup.exe"},
                                                    {"description", "d"},
                                                    {"minSupportVersion", c.min}}));
    TSession& s = Start();
    s.DeclineVersion(c.declined);
    EXPECT_EQ(
        TIniHelper(dir + QStringLiteral("/config.ini"))
            .ReadString(QStringLiteral("Settings"), QStringLiteral("DeclinedVersion"), QStringLiteral("-")),
        c.declined);
    seen->Clear();
    // The next run.
    Start();
    ASSERT_TRUE(WaitFor([&] { return seen->Lines.contains("VersionReceived"); }));
    EXPECT_EQ(seen->Only({"NewVersion"}), c.offered ? QStringList{"NewVersion " + c.version} : QStringList())
        << seen->Lines.join(", ").toStdString();
    Quit();
  }
}

// The menu's check asks the service at once and says what came: a version
// (even one turned down), or that the service could not be reached or sent
// no version reply. It is not retried, and it opens the way for the list
// like any version reply.
TEST_F(SessionTest, ACheckAskedForGoesOutAtOnceAndSaysWhatCame) {
  const struct {
    const char* name;
    std::optional<test::TFailure> failure;
    QString outcome;
  } cases[] = {
      {"a newer version", std::nullopt, "VersionChecked 9.0.0"},
      {"an error status", test::StatusReply(500, 1), "VersionCheckFailed unreachable"},
      {"a dropped connection", test::Fault("close", 1), "VersionCheckFailed unreachable"},
      {"not JSON", test::BodyReply("<html>busy</html>", 1), "VersionCheckFailed unreadable"},
      {"a field missing", test::BodyReply(R"({"versionNumber":"9.0.0"})", 1),
       "VersionCheckFailed unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service.Reset());
    ASSERT_TRUE(service.SetVersionReply(QJsonObject{{"versionNumber", "9.0.0"},
                                                    {"downloadUrl", "/download/ZefoSetup.exe"},
                                                    {"description", "d"},
                                                    {"minSupportVersion", "1.0.0"}}));
    TSession& s = StartLoaded();
    s.DeclineVersion(QStringLiteral("9.0.0"));
    Settle();
    seen->Clear();
    service.ClearRequests();
    if (c.failure) {
      ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), *c.failure));
    }
    s.CheckVersionNow();
    s.CheckVersionNow();  // while the first is under way: answered by it
    ASSERT_TRUE(WaitFor([&] { return !seen->Only({"VersionChecked", "VersionCheckFailed"}).isEmpty(); }));
    ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
    EXPECT_EQ(seen->Only({"VersionChecked", "VersionCheckFailed", "NewVersion"}), QStringList{c.outcome});
    EXPECT_EQ(Requests(QStringLiteral("/version/update")), 1) << "asked once, not retried";
    Quit();
  }
  // The first reply of a run, when the menu's check brings it, loads the list.
  ASSERT_TRUE(service.Reset());
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/version/update"), test::StatusReply(500, -1)));
  TSession& s = Start();
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/version/update")) >= 2; }));
  EXPECT_EQ(Requests(QStringLiteral("/resource")), 0);
  s.Chain().OnLatestVersionNow(
      R"({"versionNumber":"1.0.0","downloadUrl":"x","description":"d","minSupportVersion":""})");
  EXPECT_TRUE(s.Chain().VersionReceived());
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource")) >= 1; }));
}

// Follow and unfollow ---------------------------------------------------------

// What is followed or unfollowed reaches the service, the follow list and the
// cache alike: a later start whose follow-list request fails shows the list
// as the user left it.
TEST_F(SessionTest, FollowAndUnfollowReachTheCacheAsTheyReachTheList) {
  TSession& s = StartLoaded();
  ASSERT_FALSE(s.SubscriptionsMgr()->Has(QStringLiteral("10040")));
  const QString dropped = Follows().first();
  Settle();
  seen->Clear();
  s.Follow(Record(QStringLiteral("10040"), QStringLiteral("新来的剧")));
  s.CancelFollow(dropped);
  EXPECT_TRUE(s.SubscriptionsMgr()->Has(QStringLiteral("10040")));
  EXPECT_FALSE(s.SubscriptionsMgr()->Has(dropped));
  const auto batches = Structural();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], (std::vector<TCollectionChange>{{"10040", cnkAdded}}));
  EXPECT_EQ(batches[1], (std::vector<TCollectionChange>{{dropped, cnkRemoved}}));
  EXPECT_TRUE(WaitFor([&] {
    return Requests(QStringLiteral("/follow")) == 1 && Requests(QStringLiteral("/cancel/") + dropped) == 1;
  }));
  // Unfollowing what is not followed asks nothing.
  s.CancelFollow(QStringLiteral("no-such-show"));
  const QStringList followed = Follows();

  Quit();
  EXPECT_TRUE(Cached(QStringLiteral("10040")));
  EXPECT_FALSE(Cached(dropped));
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::StatusReply(500, -1)));
  TSession& again = Start();
  ASSERT_TRUE(WaitFor([&] { return seen->Lines.contains("CachedListLoaded"); }));
  EXPECT_EQ(Follows(), followed);
  EXPECT_EQ(Requests(QStringLiteral("/cancel/no-such-show")), 0);
  EXPECT_FALSE(again.Push().IpInited()) << "the service's list never came";
}

// Mark read and the update sign -------------------------------------------------

TEST_F(SessionTest, MarkingReadTellsTheServiceAndTheLastUnreadTakesTheSignOff) {
  ASSERT_TRUE(service.SetFollows(user->GetLoginName(), {"10001", "10003", "10004"}));
  TSession& s = StartLoaded();
  ASSERT_FALSE(service.AddNews(QStringLiteral("10001")).isEmpty());
  ASSERT_FALSE(service.AddNews(QStringLiteral("10003")).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return s.UnreadCount() == 2; }, 5000));
  EXPECT_TRUE(seen->Lines.contains("UpdateSign on"));
  Settle();
  seen->Clear();
  const QStringList marks{"MarkedRead", "UpdateSign"};

  s.MarkRead(QStringLiteral("10001"));
  EXPECT_EQ(s.SubscriptionsMgr()->GetItem(QStringLiteral("10001"))->GetUpdateCount(), 0);
  EXPECT_EQ(seen->Only(marks), QStringList{"MarkedRead 10001"}) << "one unread is left: the sign stays";
  s.MarkRead(QStringLiteral("10003"));
  EXPECT_EQ(seen->Only(marks), (QStringList{"MarkedRead 10001", "MarkedRead 10003", "UpdateSign off"}));
  EXPECT_EQ(s.UnreadCount(), 0);
  EXPECT_TRUE(WaitFor([&] {
    return Requests(QStringLiteral("/resetRemind/10001")) == 1 &&
           Requests(QStringLiteral("/resetRemind/10003")) == 1;
  }));
  // A show that is not followed has nothing to mark: no request.
  s.MarkRead(QStringLiteral("10009"));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(Requests(QStringLiteral("/resetRemind/10009")), 0);
  EXPECT_FALSE(seen->Lines.contains("MarkedRead 10009"));
}

// An unread show that is unfollowed is unread no more: marking the other
// unread one read takes the sign off.
TEST_F(SessionTest, AnUnfollowedShowLeavesTheUnread) {
  ASSERT_TRUE(service.SetFollows(user->GetLoginName(), {"10001", "10003"}));
  TSession& s = StartLoaded();
  ASSERT_FALSE(service.AddNews(QStringLiteral("10001")).isEmpty());
  ASSERT_FALSE(service.AddNews(QStringLiteral("10003")).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return s.UnreadCount() == 2; }, 5000));
  Settle();
  s.CancelFollow(QStringLiteral("10003"));
  EXPECT_EQ(s.UnreadCount(), 1);
  seen->Clear();
  s.MarkRead(QStringLiteral("10001"));
  EXPECT_EQ(seen->Only({"MarkedRead", "UpdateSign"}), (QStringList{"MarkedRead 10001", "UpdateSign off"}));
}

// Pop-ups at start ----------------------------------------------------------------

// Only what arrived since the last run pops up: on a first start the
// starter list the service hands out (two shows with news) pops up nothing,
// a restart with the same counts neither, and a restart after the service
// raised counts meanwhile pops up exactly those shows, a newly followed one
// with news too. The badges and the update sign show every unread show
// all along.
TEST_F(SessionTest, OnlyWhatArrivedSinceTheLastRunPopsUp) {
  // No poster of an earlier test on disk: the first start downloads them.
  test::UseFreshXdgFolders();
  ResetAppDataDirForTesting();
  const QString name = user->GetLoginName();
  // While the client is off: news without a push.
  const auto news = [&](const QString& rid) {
    return service.Control("POST", "/news", {{"rid", rid}, {"count", 1}, {"push", false}})
        .toObject()
        .value("ok")
        .toBool();
  };
  QStringList unread;  // the starter list's shows with news
  const struct {
    const char* name;
    std::function<bool()> meanwhile;
    std::function<QStringList()> popUps;
    int unread;
  } runs[] = {
      {"the first start", [] { return true; }, [] { return QStringList(); }, 2},
      {"a restart with the same counts", [] { return true; }, [] { return QStringList(); }, 2},
      {"a restart after one show's count rose", [&] { return news(unread.value(1)); },
       [&] { return QStringList{"PopUp update " + unread.value(1)}; }, 2},
      {"a restart after a show with news was followed elsewhere",
       [&] {
         const QJsonObject state = service.Control("GET", "/users/" + name).toObject();
         QJsonArray follows = state.value("follows").toArray();
         follows.append(QStringLiteral("10040"));
         return service
                    .Control("POST", "/users/" + name + "/follows",
                             {{"rids", follows}, {"updates", state.value("updates")}})
                    .toObject()
                    .value("ok")
                    .toBool() &&
                news(QStringLiteral("10040")) && news(unread.value(0));
       },
       [&] {
         QStringList lines{"PopUp update 10040", "PopUp update " + unread.value(0)};
         lines.sort();
         return lines;
       },
       2},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_TRUE(run.meanwhile());
    TSession& s = StartLoaded();
    Settle();
    if (unread.isEmpty()) {
      for (const TCollectionPair& pair : s.SubscriptionsMgr()->toArray())
        if (s.SubscriptionsMgr()->GetItem(pair.first)->GetUpdateCount() > 0) unread << pair.first;
      unread.sort();
      ASSERT_EQ(unread.size(), 2) << "the starter list has two shows with news";
    }
    // The posters are on disk: nothing but the rule keeps a pop-up away.
    for (const QString& rid : unread)
      EXPECT_TRUE(QFileInfo::exists(s.SubscriptionsMgr()->GetItem(rid)->GetPosterFile()))
          << rid.toStdString();
    QStringList popUps = seen->Only({"PopUp"});
    popUps.sort();
    EXPECT_EQ(popUps.join(", ").toStdString(), run.popUps().join(", ").toStdString())
        << seen->Lines.join(", ").toStdString();
    EXPECT_GE(s.UnreadCount(), run.unread);
    EXPECT_TRUE(seen->Lines.contains("UpdateSign on"));
    Quit();
  }
  // During a run an update the service pushes pops up as it comes, even
  // with a count told before.
  TSession& s = StartLoaded();
  Settle();
  seen->Clear();
  const IResourceInfoPtr told = s.SubscriptionsMgr()->GetItem(unread.value(1));
  ASSERT_TRUE(told);
  const QJsonObject update{
      {"code", 1},
      {"message", "ResourceUpdate"},
      {"result", QJsonArray{Resource(told->GetResID(), told->GetUpdateTime(), told->GetUpdateCount())}}};
  ASSERT_TRUE(service.Push(name, QJsonDocument(update).toJson(QJsonDocument::Compact)));
  EXPECT_TRUE(WaitFor([&] { return seen->Lines.contains("PopUp update " + unread.value(1)); }, 5000))
      << seen->Lines.join(", ").toStdString();
}

// Opening a show ----------------------------------------------------------------

TEST_F(SessionTest, OpeningAShowMakesItsEpisodeManagerOnceAndMarksItRead) {
  ASSERT_TRUE(service.SetFollows(user->GetLoginName(), {"10001", "10003"}));
  TSession& s = StartLoaded();
  ASSERT_FALSE(service.AddNews(QStringLiteral("10003")).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return s.UnreadCount() == 1; }, 5000));
  Settle();
  seen->Clear();
  const QStringList shown{"DetailsOpened", "MarkedRead", "UpdateSign"};
  EXPECT_TRUE(s.OpenDetails(QStringLiteral("10001")));
  EXPECT_TRUE(s.OpenDetails(QStringLiteral("10003")));
  EXPECT_TRUE(s.OpenDetails(QStringLiteral("10001")));
  EXPECT_EQ(seen->Only(shown), (QStringList{"DetailsOpened 10001", "MarkedRead 10003", "UpdateSign off",
                                            "DetailsOpened 10003", "DetailsOpened 10001"}));
  ASSERT_EQ(seen->Episodes.size(), 3);
  EXPECT_EQ(seen->Episodes[0], seen->Episodes[2]) << "one manager per show, kept";
  EXPECT_NE(seen->Episodes[0], seen->Episodes[1]);
  EXPECT_EQ(s.EpisodeManagerCount(), 2);
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resetRemind/10003")) == 1; }));
  // A show neither followed nor recently watched opens nothing.
  EXPECT_FALSE(s.OpenDetails(QStringLiteral("99999")));
  EXPECT_EQ(seen->Only(shown).size(), 5);
  EXPECT_EQ(s.EpisodeManagerCount(), 2);

  // News of an opened show: its manager asks for the episodes again.
  const QString episodes = QStringLiteral("/play/listEpisode/");
  seen->Episodes[0]->InitData();  // as the detail window does
  ASSERT_TRUE(WaitFor([&] { return Requests(episodes) == 1; }));
  ASSERT_FALSE(service.AddNews(QStringLiteral("10001")).isEmpty());
  EXPECT_TRUE(WaitFor([&] { return Requests(episodes) == 2; }, 5000));
}

// The recently watched page -------------------------------------------------------

TEST_F(SessionTest, APlayPutsTheShowOnTopAndANewOneIsAskedForOnce) {
  TSession& s = StartLoaded();
  const IResourceInfoPtr played = Record(QStringLiteral("10020"), QStringLiteral("看过的剧"));
  seen->Clear();
  s.OnRecents(played);
  s.OnRecents(played);
  EXPECT_EQ(seen->Only({"RecentOnTop 10020"}), (QStringList{"RecentOnTop 10020", "RecentOnTop 10020"}));
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource/load/10020")) >= 1; }));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(Requests(QStringLiteral("/resource/load/10020")), 1);
  EXPECT_TRUE(s.FindResource(QStringLiteral("10020")));
  // A record without an id is no play.
  s.OnRecents(Record(QString(), QStringLiteral("无名")));
  s.OnRecents(nullptr);
  EXPECT_EQ(seen->Only({"RecentOnTop 10020"}).size(), 2);
  EXPECT_FALSE(seen->Lines.contains("RecentOnTop "));
}

// Follow-list replies are converted on the request's thread and handed
// over finished, so two may come in either order: a slow reply for the
// user before a login, coming after the account's own, changes neither the
// account's list nor its cache.
TEST_F(SessionTest, AFollowListOvertakenByANewerOneChangesNothing) {
  TSession& s = StartLoaded();
  Settle();
  const QString anonymous = user->GetLoginName();
  const QString account = QStringLiteral("zefo_qq_demo");
  ASSERT_TRUE(service.SetFollows(anonymous, {"10001", "10002"}));
  ASSERT_TRUE(service.SetFollows(account, {"10003", "10004", "10005"}));
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Delayed(500, 1)));
  service.ClearRequests();
  s.LoadSubscriptions();  // held by the service
  s.Login(LoginJson(QStringLiteral("QQ10001"), true, account, QString()));
  ASSERT_EQ(user->GetLoginName(), account);
  const auto answered = [&](const QString& name) {
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QLatin1String("/resource") && r.Header(QStringLiteral("username")) == name) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return answered(anonymous) && answered(account); }));
  ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
  EXPECT_EQ(Follows(), (QStringList{"10003", "10004", "10005"}));
  Quit();
  for (const char* id : {"10003", "10004", "10005"}) EXPECT_TRUE(Cached(QLatin1String(id))) << id;
  for (const char* id : {"10001", "10002"}) EXPECT_FALSE(Cached(QLatin1String(id))) << id;
}

// A follow-list text handed to the request as its getter would: converted,
// and its batch ordered, on the request's thread.
class TListGetter : public TGetDataBase {
 public:
  explicit TListGetter(QString text) : FText(std::move(text)) {}
  QString Get(int& resultCode) override {
    resultCode = 0;
    return FText;
  }

 private:
  QString FText;
};

// A list ordered on the request's thread reaches the window in the order
// the session gives a list converted on its own thread: the same changes,
// the removals first, the rest oldest update first.
TEST_F(SessionTest, AListOrderedOnItsRequestsThreadComesInTheSameOrder) {
  TSession& s = StartLoaded();
  Settle();
  QJsonArray before, after;
  for (int i = 0; i < 60; ++i) {
    const QString rid = QString::number(20000 + i);
    const QString time = QStringLiteral("2026-12-0%1 08:00:00").arg(1 + (i * 7) % 4);  // many equal
    if (i < 40) before.append(Resource(rid, time));
    if (i >= 10) after.append(Resource(rid, time, i % 5 == 0 ? 2 : 0));
  }
  const auto apply = [&](bool onItsThread) {
    s.Chain().OnSubscriptions(ListText(before));
    seen->Clear();
    if (onItsThread)
      s.Chain().RequestSubscriptions(std::make_shared<TListGetter>(ListText(after)));
    else
      s.Chain().OnSubscriptions(ListText(after));
    EXPECT_TRUE(WaitFor([&] { return !Structural().empty(); }));
    std::vector<TCollectionChange> batch = Structural().front();
    // The records that come with a batch are the follow list's own.
    const std::vector<IResourceInfoPtr>& records = seen->Records[static_cast<size_t>(
        std::find(seen->Batches.begin(), seen->Batches.end(), batch) - seen->Batches.begin())];
    EXPECT_EQ(records.size(), onItsThread ? batch.size() : 0u);
    for (size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(records[i],
                batch[i].second == cnkRemoved ? nullptr : s.SubscriptionsMgr()->GetItem(batch[i].first))
          << batch[i].first.toStdString();
    // Removals keep the follow list's own order, which its history sets.
    const auto removed = std::stable_partition(
        batch.begin(), batch.end(), [](const TCollectionChange& c) { return c.second == cnkRemoved; });
    EXPECT_EQ(removed - batch.begin(), 10);
    std::sort(batch.begin(), removed);
    return batch;
  };
  const std::vector<TCollectionChange> here = apply(false);
  const std::vector<TCollectionChange> ahead = apply(true);
  ASSERT_EQ(here.size(), 60u);
  EXPECT_EQ(ahead, here);
}

// The run may end while a follow list is on its way: nothing of it reaches
// the list or the cache afterwards, and the run ends cleanly.
TEST_F(SessionTest, AFollowListOnItsWayWhenTheRunEndsIsNotTaken) {
  TSession& s = StartLoaded();
  Settle();
  const QStringList before = Follows();
  QString other;  // a show not followed
  for (int id = 10001; other.isEmpty() && id < 10100; ++id)
    if (!before.contains(QString::number(id))) other = QString::number(id);
  ASSERT_TRUE(service.SetFollows(user->GetLoginName(), {other}));
  ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Delayed(300, 1)));
  service.ClearRequests();
  s.LoadSubscriptions();  // held by the service
  seen.reset();
  session.reset();
  ASSERT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/resource")) == 1; }));
  Quit();
  for (const QString& id : before) EXPECT_TRUE(Cached(id)) << id.toStdString();
  EXPECT_FALSE(Cached(other));
}

// Login and logout ---------------------------------------------------------------

// What a login or logout signals.
const QStringList kAccount{"UserDataCleared", "CachedListLoaded", "ProfileShown", "LoggedOut",
                           "LoginNotStored"};

TEST_F(SessionTest, ABoundLoginSwitchesTheAccountAnUnboundOneKeepsTheLists) {
  TSession& s = StartLoaded();
  const QString anonymous = user->GetLoginName();
  const int before = s.SubscriptionsMgr()->Count();

  // Not bound: the service is asked to bind it to the current user; nothing else changes.
  service.ClearRequests();
  seen->Clear();
  s.Login(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
  ASSERT_TRUE(WaitFor(
      [&] { return Requests(QStringLiteral("/user/bind/") + anonymous + QStringLiteral("/QQ20002")) == 1; }));
  EXPECT_EQ(user->GetLoginName(), anonymous);
  EXPECT_EQ(user->ThirdName(), QStringLiteral("QQ20002"));
  EXPECT_EQ(s.SubscriptionsMgr()->Count(), before);
  EXPECT_TRUE(s.Logged());
  EXPECT_EQ(seen->Only(kAccount), QStringList{"ProfileShown 测试用户"});

  // Bound: the account's list replaces this one, and its avatar is fetched into Users/.
  service.ClearRequests();
  seen->Clear();
  const QString avatar = service.HttpUrl() + QStringLiteral("/avatar/qq.jpg");
  s.Login(LoginJson(QStringLiteral("QQ10001"), true, QStringLiteral("zefo_qq_demo"), avatar));
  EXPECT_EQ(user->GetLoginName(), QStringLiteral("zefo_qq_demo"));
  EXPECT_EQ(seen->Only(kAccount),
            (QStringList{"UserDataCleared", "CachedListLoaded", "ProfileShown 测试用户"}));
  ASSERT_TRUE(WaitFor([&] {
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QLatin1String("/resource") &&
          r.Header(QStringLiteral("username")) == QLatin1String("zefo_qq_demo"))
        return true;
    return false;
  }));
  ASSERT_TRUE(WaitFor([&] {
    return QFileInfo::exists(GetAppDataDir() + QStringLiteral("Users/zefo_qq_demo.jpeg"));
  })) << "the avatar, named by its content type";
  EXPECT_TRUE(
      WaitFor([&] { return user->Avatar() == GetAppDataDir() + QStringLiteral("Users/zefo_qq_demo.jpeg"); }));
  // The push connection starts again for the account.
  EXPECT_TRUE(service.WaitForPushLogin(QStringLiteral("zefo_qq_demo")));

  // Logout: the anonymous id and its list again.
  seen->Clear();
  s.Logout();
  EXPECT_FALSE(s.Logged());
  EXPECT_EQ(user->GetLoginName(), anonymous);
  EXPECT_EQ(seen->Only(kAccount), (QStringList{"UserDataCleared", "CachedListLoaded", "LoggedOut"}));
  EXPECT_TRUE(WaitFor([&] { return s.SubscriptionsMgr()->Count() == before; }));
}

TEST_F(SessionTest, ALoginResultThatCannotBeReadChangesNothing) {
  TSession& s = StartLoaded();
  const QString name = user->GetLoginName();
  seen->Clear();
  for (const QString& json :
       {QStringLiteral("<html>"), QStringLiteral("{\"user\":[]}"),
        LoginJson(QStringLiteral("X"), true, QStringLiteral("evil\r\nname"), QString())}) {
    s.Login(json);
    EXPECT_EQ(user->GetLoginName(), name) << json.toStdString();
    EXPECT_TRUE(user->ThirdName().isEmpty());
    EXPECT_FALSE(s.Logged());
  }
  EXPECT_TRUE(seen->Only(kAccount).isEmpty()) << seen->Lines.join(", ").toStdString();
}

TEST_F(SessionTest, TheLogSaysWhatALoginDidButNeverWhatItCarried) {
  TSession& s = StartLoaded();
  test::LogCapture log;  // at the chattiest level
  const auto withToken = [](QString json) {
    return json.replace(QStringLiteral("\"code\""),
                        QStringLiteral("\"access_token\":\"TOKEN-7f3a9c\",\"code\""));
  };
  s.Login(withToken(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString())));
  s.Login(withToken(LoginJson(QStringLiteral("QQ10001"), true, QStringLiteral("zefo_qq_demo"),
                              service.HttpUrl() + QStringLiteral("/avatar/qq.jpg"))));
  s.Login(withToken(QStringLiteral("{\"code\":1,\"user\":[]}")));
  QStringList said;
  for (const QString& line : log.Lines())
    if (line.contains(QLatin1String("TMainForm.OnLogin")))
      said << line.mid(line.indexOf(QLatin1String("=> ")));
  ASSERT_EQ(said.size(), 3) << said.join('\n').toStdString();
  EXPECT_TRUE(said[0].endsWith(QStringLiteral("characters read, not bound yet"))) << said[0].toStdString();
  EXPECT_TRUE(said[1].endsWith(QStringLiteral("characters read, bound to the login name zef…")))
      << said[1].toStdString();
  EXPECT_TRUE(said[2].contains(QStringLiteral("not read"))) << said[2].toStdString();
  for (const QString& line : said)
    for (const char* secret : {"QQ20002", "QQ10001", "zefo_qq_demo", "测试用户", "/avatar/", "{"})
      EXPECT_FALSE(line.contains(QString::fromUtf8(secret))) << line.toStdString();
  for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(QLatin1String("TOKEN-7f3a9c")));
}

// A login the data folder cannot keep does not take place, bound or not: the
// session says so, with the folder, and the identity on disk and in memory
// and the lists stay as they were; nothing is bound either.
TEST_F(SessionTest, ALoginThatCannotBeStoredIsToldAndChangesNothing) {
  TSession& s = StartLoaded();
  const QString anonymous = user->GetLoginName();
  const QStringList followed = Follows();
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "not bound");
    seen->Clear();
    service.ClearRequests();
    {
      test::ReadOnlyFolder readOnly(dir);
      s.Login(bound ? LoginJson(QStringLiteral("QQ10001"), true, QStringLiteral("zefo_qq_demo"), QString())
                    : LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
    }
    // Whatever the login set off has come back.
    ASSERT_TRUE(WaitFor([&] { return RepliesHandled(); }));
    EXPECT_EQ(seen->Only(kAccount), QStringList{"LoginNotStored " + ini->Folder()});
    EXPECT_FALSE(s.Logged());
    EXPECT_EQ(user->GetLoginName(), anonymous);
    EXPECT_TRUE(user->ThirdName().isEmpty());
    EXPECT_EQ(TUserInfo(*ini).GetLoginName(), anonymous);
    EXPECT_TRUE(user->ProfileName().isEmpty());
    EXPECT_EQ(Follows(), followed);
    for (const test::TRecordedRequest& r : service.Requests())
      EXPECT_FALSE(r.path.startsWith(QLatin1String("/user/bind/"))) << r.path.toStdString();
  }
  // Writable again, the same login goes through.
  seen->Clear();
  s.Login(LoginJson(QStringLiteral("QQ20002"), false, QString(), QString()));
  EXPECT_TRUE(s.Logged());
  EXPECT_EQ(TUserInfo(*ini).ThirdName(), QStringLiteral("QQ20002"));
  EXPECT_EQ(seen->Only(kAccount), QStringList{"ProfileShown 测试用户"});
}

TEST_F(SessionTest, AnAvatarNeverLeavesItsFolder) {
  TSession& s = StartLoaded();
  const QString avatar = service.HttpUrl() + QStringLiteral("/avatar/qq.jpg");
  s.Login(LoginJson(QStringLiteral("QQ10001"), true, QStringLiteral("../../escape"), avatar));
  // Any download the login started has ended.
  ASSERT_TRUE(WaitFor([&] { return TDownloadQueue::Instance().PendingCount() == 0 && RepliesHandled(); }));
  EXPECT_EQ(Requests(QStringLiteral("/avatar/qq.jpg")), 0);
  EXPECT_FALSE(QFileInfo::exists(GetAppDataDir() + QStringLiteral("Users/../../escape.jpeg")));
  EXPECT_FALSE(QFileInfo::exists(GetAppDataDir() + QStringLiteral("../escape.jpeg")));
  EXPECT_TRUE(s.Logged());  // logged in all the same, without a picture
}

// Pushed feeds -------------------------------------------------------------------

TEST_F(SessionTest, ARecommendationOfAFollowedResourceAndAWishAlreadyFollowedAreDropped) {
  TSession& s = StartLoaded();
  const QString followed = Follows().first();
  seen->Clear();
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
  ASSERT_TRUE(WaitFor([&] { return s.SubscriptionsMgr()->Has(QStringLiteral("10031")); }, 10000));
  EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/follow")) >= 1; }));
  ASSERT_TRUE(WaitFor([&] { return seen->Lines.contains("PopUp recommend 10030"); }, 10000));
  EXPECT_EQ(seen->Only({"PopUp"}).count(), 2) << seen->Lines.join(", ").toStdString();
  EXPECT_TRUE(seen->Lines.contains("PopUp wish 10031"));
}

// A pushed feed is one batch: its pop-ups are placed once, and the wishes it
// fulfils join the follow list in one change and the cache with it.
class SessionFeedTest : public SessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SessionFeedTest, APushedFeedIsOneBatch) {
  const QString kind = QString::fromLatin1(GetParam());
  const bool wish = kind == QLatin1String("WishList");
  TSession& s = StartLoaded();
  Settle();
  const int before = s.SubscriptionsMgr()->Count();
  constexpr int kFeed = 20;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QJsonArray feed;
  QStringList expected{"PopupBatch begins"};
  for (int i = 0; i < kFeed; ++i) {
    const QString rid = QString::number(700000 + i);
    feed.append(Resource(rid, time));  // no poster to wait for: the whole feed at once
    expected << QStringLiteral("PopUp %1 %2").arg(wish ? "wish" : "recommend", rid);
  }
  if (wish) expected << "FollowListChanged";
  expected << "PopupBatch ends";
  service.ClearRequests();
  seen->Clear();
  ASSERT_TRUE(service.Push(user->GetLoginName(), ListText(feed, GetParam()).toUtf8()));
  ASSERT_TRUE(WaitFor([&] { return seen->Lines.contains("PopupBatch ends"); }, 10000));
  EXPECT_EQ(seen->Only({"PopupBatch", "PopUp", "FollowListChanged"}), expected);
  EXPECT_EQ(s.SubscriptionsMgr()->Count(), before + (wish ? kFeed : 0));
  if (wish) {
    ASSERT_EQ(seen->Batches.size(), 1u);
    EXPECT_EQ(seen->Batches[0].size(), size_t(kFeed));
    EXPECT_TRUE(WaitFor([&] { return Requests(QStringLiteral("/follow")) == kFeed; }));
  }
  Quit();
  EXPECT_EQ(Cached(QStringLiteral("700000")), wish);
  EXPECT_EQ(Cached(QStringLiteral("700019")), wish);
}

INSTANTIATE_TEST_SUITE_P(Feeds, SessionFeedTest, ::testing::Values("RecommendList", "WishList"));

}  // namespace
