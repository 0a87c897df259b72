// The reference service's HTTP side: the catalogue replies, signature
// checks and their record, per-user state, pages and files, and failures
// injected through the control interface.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <thread>

#include "RefServiceClient.h"
#include "TestEnv.h"

namespace zefo::test {
namespace {

// Builds a failure to inject. The default is status 500, no delay, an empty body and count 1,
// which affects only the next request; a count of -1 keeps failing until Reset.
TFailure Failure(const QString& kind, int status = 500, int delayMs = 0, const QByteArray& body = {},
                 int count = 1) {
  TFailure f;
  f.kind = kind;
  f.status = status;
  f.delayMs = delayMs;
  f.body = body;
  f.count = count;
  return f;
}

class RefServiceApi : public ::testing::Test {
 protected:
  // Each test uses its own service process; one that failed to start fails the test here.
  void SetUp() override { ASSERT_TRUE(svc.Ok()); }
  // Sends with headers signed for the given user, "abc" unless another is named.
  TReply Signed(const std::string& method, const std::string& target, const std::string& user = "abc",
                const std::string& body = {}) {
    return Send(svc, method, target, SignedHeaders(user), body);
  }
  // The rid of each followed resource, in the order of the /resource reply.
  QStringList FollowIds(const std::string& user) {
    QStringList ids;
    for (const auto& v : Signed("GET", "/resource", user).Json().value("result").toArray())
      ids.append(v.toObject().value("rid").toString());
    return ids;
  }
  RefService svc;
};

// The stamp must lie between the times taken before the request and after the reply.
TEST_F(RefServiceApi, ServerTimeIsUnsignedAndFollowsTheServiceClock) {
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  const TReply r = Send(svc, "GET", "/systemTime");
  ASSERT_EQ(r.status, 200);
  const QJsonObject o = r.Json();
  EXPECT_EQ(o.value("code").toInt(), 1);
  ASSERT_TRUE(o.value("result").isString());  // clients read it as text
  const qint64 stamp = o.value("result").toString().toLongLong();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, QDateTime::currentMSecsSinceEpoch());

  // The clock control shifts the service's time by offsetMs and makes the result a JSON number
  // instead of text. The shifted stamp must then lie at least that far below the current time.
  svc.Control("POST", "/clock", {{"offsetMs", -28800}, {"timeAsNumber", true}});
  const QJsonValue shifted = Send(svc, "GET", "/systemTime").Json().value("result");
  ASSERT_TRUE(shifted.isDouble());
  EXPECT_LE(static_cast<qint64>(shifted.toDouble()), QDateTime::currentMSecsSinceEpoch() - 28800);
}

// Each request of the catalogue, answered in the layout its reader expects.
TEST_F(RefServiceApi, CatalogueRequestsAnswerInTheirLayouts) {
  struct TCase {
    const char* method;
    const char* target;
    const char* body;
    std::function<void(const QJsonObject&)> check;
  };
  // A resource list has code 1 and a non-empty result array whose first item carries every listed
  // key.
  const auto isResourceList = [](const QJsonObject& o) {
    EXPECT_EQ(o.value("code").toInt(), 1);
    ASSERT_TRUE(o.value("result").isArray());
    ASSERT_FALSE(o.value("result").toArray().isEmpty());
    const QJsonObject r = o.value("result").toArray().first().toObject();
    for (const char* key :
         {"rid", "resName", "updateTime", "placard", "category", "currentEpisode", "status"})
      EXPECT_TRUE(r.contains(key)) << key;
  };
  const TCase cases[] = {
      {"GET", "/resource", "", isResourceList},
      {"GET", "/10001/recentUpdate?limit=2000", "",
       [](const QJsonObject& o) {
         EXPECT_EQ(o.value("code").toInt(), 1);
         const QJsonArray entries = o.value("result").toArray();
         // Resource 10001 gives exactly 128 entries even with limit=2000, each field as a string,
         // plus the six crawl sites and the user's progress array.
         ASSERT_EQ(entries.size(), 128);
         const QJsonObject e = entries.first().toObject();
         for (const char* key :
              {"resourceId", "episode", "id", "sourceOfSite", "sourceUrl", "duration", "minEpisode"})
           EXPECT_TRUE(e.value(key).isString()) << key;
         EXPECT_EQ(o.value("crawlsites").toArray().size(), 6);
         EXPECT_TRUE(o.value("playProgress").isArray());
       }},
      {"POST", "/play/listEpisode/?rid=10002", "",
       [](const QJsonObject& o) {
         EXPECT_EQ(o.value("code").toInt(), 1);
         EXPECT_GT(o.value("result").toArray().size(), 500);
       }},
      {"POST", "/play/listEpisode/?rid=10003", "",
       [](const QJsonObject& o) {  // episodes in two parts carry both keys
         const QJsonObject first = o.value("result").toArray().first().toObject();
         EXPECT_EQ(first.value("minepisode").toString(), "1");
         EXPECT_EQ(first.value("duration").toString(), "1380");
       }},
      {"POST", "/listMoreEpisode", "rid=10001&site=QQ&startEpisode=100&limit=5&direct=1",
       [](const QJsonObject& o) {
         // direct=1 from episode 100 with limit 5 gives five entries, the first being episode 101
         // on the requested site.
         const QJsonArray entries = o.value("result").toArray();
         ASSERT_EQ(entries.size(), 5);
         EXPECT_EQ(entries.first().toObject().value("episode").toString(), "101");
         EXPECT_EQ(entries.first().toObject().value("sourceOfSite").toString(), "QQ");
       }},
      {"POST", "/listMoreEpisode", "rid=10001&site=QQ&startEpisode=10&limit=3&direct=0",
       [](const QJsonObject& o) {
         // direct=0 goes the other way: from episode 10 with limit 3, the last of the three is
         // episode 9.
         const QJsonArray entries = o.value("result").toArray();
         ASSERT_EQ(entries.size(), 3);
         EXPECT_EQ(entries.last().toObject().value("episode").toString(), "9");
       }},
      {"GET", "/play/listProgress?limit=20", "",
       [](const QJsonObject& o) { EXPECT_EQ(o.value("code").toInt(), 1); }},
      {"GET", "/resource/load/10005", "", isResourceList},
      {"POST", "/user/searchThirdPartyUser?nickname=zefo_qq_demo", "",
       [](const QJsonObject& o) {
         const QJsonObject b = o.value("result").toArray().first().toObject();
         EXPECT_EQ(b.value("thirdPartySource").toString(), "TENCENT");
         EXPECT_EQ(b.value("idstr").toString(), "QQ10001");
       }},
      {"GET", "/version/update", "",
       [](const QJsonObject& o) {
         EXPECT_FALSE(o.contains("code"));  // no envelope
         for (const char* key : {"versionNumber", "downloadUrl", "description", "minSupportVersion"})
           EXPECT_TRUE(o.value(key).isString()) << key;
       }},
      {"POST", "/service/ip", "",
       [this](const QJsonObject& o) {
         EXPECT_EQ(o.value("code").toInt(), 1);
         EXPECT_EQ(o.value("result").toObject().value("ip").toString(), "127.0.0.1");
         // The push service address is the loopback address and the push port this service process
         // was given.
         EXPECT_EQ(o.value("result").toObject().value("port").toInt(), svc.PushPort());
       }},
      {"POST", "/behavior", "softVersion=1.1.3&code=12",
       [](const QJsonObject& o) { EXPECT_EQ(o.value("code").toInt(), 1); }},
      {"GET", "/99999/recentUpdate?limit=2000", "",
       [](const QJsonObject& o) { EXPECT_NE(o.value("code").toInt(), 1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    const TReply r = Signed(c.method, c.target, "abc", c.body);
    ASSERT_EQ(r.status, 200);
    c.check(r.Json());
  }
  // The statistics body is kept as sent.
  EXPECT_EQ(svc.Requests()[static_cast<int>(std::size(cases)) - 2].body,
            QByteArray("softVersion=1.1.3&code=12"));
}

// Each case spoils one part of a valid signed header set. The service answers 401 and records a
// verdict naming what was wrong.
TEST_F(RefServiceApi, WrongSignaturesAreRefusedWith401AndRecorded) {
  struct TCase {
    const char* name;
    std::function<void(httplib::Headers&)> spoil;
    const char* verdict;
  };
  // httplib::Headers is a multimap, so the old value is erased first; emplace alone would add a
  // second header with the same name.
  const auto set = [](httplib::Headers& h, const char* key, const std::string& value) {
    h.erase(key);
    h.emplace(key, value);
  };
  const TCase cases[] = {
      {"wrong token", [&](httplib::Headers& h) { set(h, "token", std::string(32, 'A')); }, "bad-token"},
      {"no token", [](httplib::Headers& h) { h.erase("token"); }, "missing-header"},
      {"other json name", [&](httplib::Headers& h) { set(h, "json", "other"); }, "name-mismatch"},
      {"time an hour off",
       [&](httplib::Headers& h) {
         // The token is recomputed for the shifted time, so only its age, 3600 * 1000 ms or one
         // hour, is wrong.
         const std::string t = std::to_string(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000);
         set(h, "time", t);
         set(h, "token", Token("abc", "", "", t));
       },
       "stale-time"},
      {"other salt",
       [&](httplib::Headers& h) {
         // A well-formed uppercase-hex MD5 of the time, built from other leading bytes than the
         // service expects, which it rejects as bad-token.
         const std::string t = h.find("time")->second;
         set(h, "token",
             QCryptographicHash::hash(QByteArray("x") + "abcabc" + QByteArray::fromStdString(t),
                                      QCryptographicHash::Md5)
                 .toHex()
                 .toUpper()
                 .toStdString());
       },
       "bad-token"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first leaves exactly this case's request in the record.
    ASSERT_TRUE(svc.ClearRequests());
    httplib::Headers h = SignedHeaders("abc");
    c.spoil(h);
    EXPECT_EQ(Send(svc, "GET", "/resource", h).status, 401);
    const auto recorded = svc.Requests();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].status, 401);
    EXPECT_EQ(recorded[0].verdict, c.verdict);
  }
  // Unsigned requests of the interface are refused too; pages are not.
  EXPECT_EQ(Send(svc, "GET", "/resource").status, 401);
  EXPECT_EQ(Send(svc, "GET", "/client/resource").status, 200);
}

// The request is written by hand on a raw socket, so the header order and the still-encoded query
// are known exactly.
TEST_F(RefServiceApi, RecordKeepsHeadersInArrivalOrderAndTheRawQuery) {
  const std::string time = std::to_string(QDateTime::currentMSecsSinceEpoch());
  const std::string token = Token("abc", "ch1", "m1", time);
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", static_cast<quint16>(svc.HttpPort()));
  ASSERT_TRUE(socket.waitForConnected(5000));
  socket.write(
      QByteArray::fromStdString("GET /version/update?x=a%20b HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "username: abc\r\nchannel: ch1\r\nmachine: m1\r\njson: abc\r\n"
                                "service: abc\r\ntime: " +
                                time + "\r\ntoken: " + token + "\r\nConnection: close\r\n\r\n"));
  ASSERT_TRUE(socket.waitForBytesWritten(5000));
  while (socket.state() == QAbstractSocket::ConnectedState) socket.waitForReadyRead(1000);
  EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 200"));

  const auto recorded = svc.Requests();
  ASSERT_EQ(recorded.size(), 1);
  EXPECT_EQ(recorded[0].verdict, "ok");
  // The query is recorded as it arrived, still percent-encoded.
  EXPECT_EQ(recorded[0].query, "x=a%20b");
  QStringList names;
  for (const auto& h : recorded[0].headers) names.append(h.first);
  EXPECT_EQ(names, (QStringList{"Host", "username", "channel", "machine", "json", "service", "time", "token",
                                "Connection"}));
  // Header looks the name up regardless of case.
  EXPECT_EQ(recorded[0].Header("CHANNEL"), "ch1");
}

TEST_F(RefServiceApi, FollowListFollowsTheUsersRequests) {
  // u1 follows 10001 and 10030, with an update count of 4 for 10030.
  svc.Control("POST", "/users/u1/follows",
              {{"rids", QJsonArray{"10001", "10030"}}, {"updates", QJsonObject{{"10030", 4}}}});
  EXPECT_EQ(FollowIds("u1"), (QStringList{"10001", "10030"}));
  EXPECT_TRUE(FollowIds("u2").size() > 0) << "new users start with the starter list";

  EXPECT_EQ(Signed("GET", "/follow?rid=10010", "u1").Json().value("code").toInt(), 1);
  // A new follow goes to the front of the list.
  EXPECT_EQ(FollowIds("u1"), (QStringList{"10010", "10001", "10030"}));
  EXPECT_NE(Signed("GET", "/follow?rid=nope", "u1").Json().value("code").toInt(), 1);

  auto updateCount = [&](const QString& rid) {
    for (const auto& v : Signed("GET", "/resource", "u1").Json().value("result").toArray())
      if (v.toObject().value("rid").toString() == rid) return v.toObject().value("updateCount").toInt();
    return -1;
  };
  EXPECT_EQ(updateCount("10030"), 4);
  // AddNews returns the users it reached, and the count for 10030 grows from 4 by 2 to 6.
  // resetRemind then sets it back to 0.
  EXPECT_EQ(svc.AddNews("10030", 2), QStringList{"u1"});
  EXPECT_EQ(updateCount("10030"), 6);
  Signed("GET", "/resetRemind/10030", "u1");
  EXPECT_EQ(updateCount("10030"), 0);

  Signed("GET", "/cancel/10001", "u1");
  EXPECT_EQ(FollowIds("u1"), (QStringList{"10010", "10030"}));
}

TEST_F(RefServiceApi, AFollowWithoutAUserIsRefusedAndRecordsNoFollower) {
  struct TCase {
    const char* target;
    bool isSigned;
  };
  // Each case gets HTTP 200 with code 0. The first is signed with an empty user name; the page
  // form either has an empty user or none at all.
  const TCase refused[] = {
      {"/follow?rid=10021", true},  // signed with an empty name
      {"/client/follow?rid=10021&user=", false},
      {"/client/follow?rid=10021", false},
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.target);
    const TReply r = c.isSigned ? Signed("GET", c.target, "") : Send(svc, "GET", c.target);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json().value("code").toInt(), 0);
  }
  // After the refusals AddNews reaches nobody, so no follower was recorded under an empty name.
  EXPECT_TRUE(svc.AddNews("10021").isEmpty()) << "nobody follows it, not even \"\"";

  // The page takes its user from the query parameter, the interface from the signature, and both
  // end up as followers.
  EXPECT_EQ(Send(svc, "GET", "/client/follow?rid=10021&user=page-user").Json().value("code").toInt(), 1);
  EXPECT_EQ(Signed("GET", "/follow?rid=10021", "api-user").Json().value("code").toInt(), 1);
  QStringList followers = svc.AddNews("10021");
  followers.sort();
  EXPECT_EQ(followers, (QStringList{"api-user", "page-user"}));
}

// /client/go redirects with 302 only to this service's own host and port. Any other host or port,
// another scheme, or an empty url gets 400 and no Location header.
TEST_F(RefServiceApi, OutLinksSendTheBrowserOnToThisMachineOnly) {
  const std::string port = std::to_string(svc.HttpPort());
  const std::string here = "http://localhost:" + port + "/forum";
  const TReply on = Send(
      svc, "GET", "/client/go?url=" + QUrl::toPercentEncoding(QString::fromStdString(here)).toStdString());
  EXPECT_EQ(on.status, 302);
  EXPECT_EQ(on.location, here);
  for (const char* away : {"http://evil.example/", "http://127.0.0.1:1/forum", "file:///etc/passwd",
                           "javascript:alert(1)", ""}) {
    SCOPED_TRACE(away);
    const TReply r =
        Send(svc, "GET", "/client/go?url=" + QUrl::toPercentEncoding(QString::fromUtf8(away)).toStdString());
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.location.empty());
  }
}

// Two progress reports for u1 show up newest first in the history. The 10001 update list carries
// u1's progress on it, with its site and a creation time.
TEST_F(RefServiceApi, WatchProgressShowsInHistoryDetailAndFollowList) {
  ASSERT_TRUE(svc.SetFollows("u1", {"10001"}));
  Signed("GET", "/play/progress?episode=7&minEpisode=&duration=&rid=10001&site=QQ", "u1");
  Signed("GET", "/play/progress?episode=3&minEpisode=1&duration=1380&rid=10003&site=SOHU", "u1");

  const QJsonArray history =
      Signed("GET", "/play/listProgress?limit=20", "u1").Json().value("result").toArray();
  ASSERT_EQ(history.size(), 2);
  EXPECT_EQ(history[0].toObject().value("rid").toString(), "10003");  // newest first
  EXPECT_EQ(history[1].toObject().value("lastPlayProgress").toObject().value("episode").toString(), "7");

  const QJsonArray progress =
      Signed("GET", "/10001/recentUpdate?limit=2000", "u1").Json().value("playProgress").toArray();
  ASSERT_EQ(progress.size(), 1);
  EXPECT_EQ(progress[0].toObject().value("site").toString(), "QQ");
  EXPECT_FALSE(progress[0].toObject().value("dateCreated").toString().isEmpty());
}

TEST_F(RefServiceApi, BindingsCanBeMadeListedAndCancelled) {
  // Once the account is bound to anon1, anon2 cannot bind it. Only the user it is bound to can
  // cancel the binding, after which the search comes back empty.
  EXPECT_EQ(Signed("GET", "/user/bind/anon1/QQ20002", "anon1").Json().value("code").toInt(), 1);
  EXPECT_NE(Signed("GET", "/user/bind/anon2/QQ20002", "anon2").Json().value("code").toInt(), 1) << "taken";
  const QJsonArray list =
      Signed("POST", "/user/searchThirdPartyUser?nickname=anon1", "anon1").Json().value("result").toArray();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toObject().value("idstr").toString(), "QQ20002");
  // The login page now reports the account as bound to anon1.
  EXPECT_NE(Send(svc, "GET", "/connect/qqConnect").body.find("\"nickname\":\"anon1\""), std::string::npos);

  EXPECT_NE(Signed("PUT", "/user/cancelBind?thirdPartyUsername=QQ20002", "someoneElse")
                .Json()
                .value("code")
                .toInt(),
            1);
  EXPECT_EQ(
      Signed("PUT", "/user/cancelBind?thirdPartyUsername=QQ20002", "anon1").Json().value("code").toInt(), 1);
  EXPECT_TRUE(Signed("POST", "/user/searchThirdPartyUser?nickname=anon1", "anon1")
                  .Json()
                  .value("result")
                  .toArray()
                  .isEmpty());
}

// The inner block ends the first RefService before the second one is started on the same data
// folder, and the follow made by the first is still there.
TEST_F(RefServiceApi, StateSurvivesARestartWithTheSameDataFolder) {
  const QString dir = MakeTempDir("state");
  {
    RefService first({"--data", dir});
    ASSERT_TRUE(first.Ok());
    Send(first, "GET", "/follow?rid=10020", SignedHeaders("keeper"));
  }
  RefService second({"--data", dir});
  ASSERT_TRUE(second.Ok());
  const QJsonArray list =
      Send(second, "GET", "/resource", SignedHeaders("keeper")).Json().value("result").toArray();
  ASSERT_FALSE(list.isEmpty());
  EXPECT_EQ(list[0].toObject().value("rid").toString(), "10020");
}

// Each malformed request gets HTTP 200 with code 0 instead of an error page. A GET where POST is
// needed gets 405, a body of 2 << 20 = 2097152 bytes gets 413, an unsigned request still gets 401,
// and the service keeps answering afterwards.
TEST_F(RefServiceApi, BadInputGetsARefusalNotACrash) {
  struct TCase {
    const char* method;
    const char* target;
    const char* body;
  };
  const TCase refused[] = {
      {"GET", "/..%2F..%2Fetc/recentUpdate?limit=2000", ""},
      {"POST", "/listMoreEpisode", "rid=10001&site=QQ&startEpisode=abc&limit=5&direct=1"},
      {"POST", "/listMoreEpisode", "rid=10001&site=NOPE&startEpisode=0&limit=5&direct=1"},
      {"GET", "/follow?rid=", ""},
      {"GET", "/play/progress?episode=&rid=10001&site=QQ", ""},
      {"GET", "/user/bind/onlyone", ""},
      {"GET", "/resource/load/%00", ""},
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.target);
    const TReply r = Signed(c.method, c.target, "abc", c.body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json().value("code").toInt(), 0);
  }
  EXPECT_EQ(Signed("GET", "/play/listEpisode/?rid=10001").status, 405) << "wrong method";
  EXPECT_EQ(Signed("POST", "/behavior", "abc", std::string(2 << 20, 'x')).status, 413) << "oversized body";
  EXPECT_EQ(Send(svc, "GET", "/resource").status, 401);
  EXPECT_EQ(Send(svc, "GET", "/systemTime").Json().value("code").toInt(), 1) << "still serving";
}

// A state file cut off in the middle of its JSON does not stop the start. The service starts
// afresh, and a new user gets the starter list.
TEST(RefServiceState, ABrokenStateFileStartsAfresh) {
  const QString dir = MakeTempDir("broken");
  QFile file(dir + "/state.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"users\": [1, 2");
  file.close();
  RefService svc({"--data", dir});
  ASSERT_TRUE(svc.Ok());
  const TReply r = Send(svc, "GET", "/resource", SignedHeaders("abc"));
  EXPECT_EQ(r.Json().value("code").toInt(), 1);
  EXPECT_FALSE(r.Json().value("result").toArray().isEmpty());
}

// Each case replaces only the next reply. Status 0 means the connection ended without a complete
// reply, as with truncated and close. The delay case is still answered normally, so only its
// status is checked, and the request after each case must be served as usual.
TEST_F(RefServiceApi, InjectedFailuresReplaceTheReplyForTheGivenCount) {
  struct TCase {
    TFailure failure;
    int status;  // 0: no complete reply
    std::string body;
  };
  const TCase cases[] = {
      {Failure("status", 503), 503, ""},
      {Failure("malformed"), 200, "not json"},
      {Failure("body", 500, 0, "{\"code\":7}"), 200, "{\"code\":7}"},
      {Failure("truncated"), 0, ""},
      {Failure("close"), 0, ""},
      {Failure("delay", 500, 30), 200, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.failure.kind.toStdString());
    ASSERT_TRUE(svc.InjectFailure("/systemTime", c.failure));
    const TReply r = Send(svc, "GET", "/systemTime");
    EXPECT_EQ(r.status, c.status);
    if (!c.body.empty()) {
      EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(Send(svc, "GET", "/systemTime").Json().value("code").toInt(), 1) << "only the next request";
  }
  // The pattern /resource* with count -1 covers /resource and /resource/load/... until Reset. An
  // unknown kind is refused by InjectFailure.
  ASSERT_TRUE(svc.InjectFailure("/resource*", Failure("status", 500, 0, {}, -1)));
  EXPECT_EQ(Signed("GET", "/resource").status, 500);
  EXPECT_EQ(Signed("GET", "/resource/load/10001").status, 500);
  ASSERT_TRUE(svc.Reset());
  EXPECT_EQ(Signed("GET", "/resource").status, 200);
  EXPECT_FALSE(svc.InjectFailure("/x", Failure("explode")));
}

TEST_F(RefServiceApi, VersionReplyCanBeChangedAndCarryTheInstallerDigest) {
  // With sha256 set to true the service computes the installer's digest itself. The download
  // address comes back absolute under HttpUrl, so its prefix is cut off to fetch the file and hash
  // what was sent.
  ASSERT_TRUE(svc.SetVersionReply({{"versionNumber", "9.0.0"},
                                   {"downloadUrl", "/download/ZefoSetup.exe"},
                                   {"description", "new"},
                                   {"minSupportVersion", "1.0.0"},
                                   {"sha256", true}}));
  const QJsonObject v = Signed("GET", "/version/update").Json();
  EXPECT_EQ(v.value("versionNumber").toString(), "9.0.0");
  const QString url = v.value("downloadUrl").toString();
  ASSERT_TRUE(url.startsWith(svc.HttpUrl()));
  const TReply installer = Send(svc, "GET", url.mid(svc.HttpUrl().size()).toStdString());
  ASSERT_EQ(installer.status, 200);
  EXPECT_EQ(v.value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(installer.body),
                                                         QCryptographicHash::Sha256)
                                    .toHex()));
}

TEST_F(RefServiceApi, AWrongDigestIsSentAsGiven) {
  const QString wrong = QString(64, QLatin1Char('0'));
  // A digest given as text is sent unchanged, even when it does not match the file.
  ASSERT_TRUE(svc.SetVersionReply({{"versionNumber", "9.0.0"},
                                   {"downloadUrl", "/download/ZefoSetup.exe"},
                                   {"description", "new"},
                                   {"minSupportVersion", "9.0.0"},
                                   {"sha256", wrong}}));
  const QJsonObject v = Signed("GET", "/version/update").Json();
  EXPECT_EQ(v.value("sha256").toString(), wrong);
  EXPECT_EQ(v.value("minSupportVersion").toString(), "9.0.0");
}

TEST_F(RefServiceApi, TheInstallerStandInRecordsHowItWasStarted) {
  const TReply installer = Send(svc, "GET", "/download/ZefoSetup.exe");
  ASSERT_EQ(installer.status, 200);
  const QString dir = MakeTempDir(QStringLiteral("installer"));
  const QString script = dir + QStringLiteral("/setup.exe");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(installer.body));
  }
  ASSERT_TRUE(QFile::setPermissions(
      script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  // The record variable is removed first, so the caller's environment cannot decide where the run
  // writes, and it is set only when a record path is given. A run counts as passing only if it
  // finishes within 10 s with exit code 0.
  const auto run = [&](const QStringList& args, const QString& record) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZEFO_INSTALLER_RECORD"));
    if (!record.isEmpty()) env.insert(QStringLiteral("ZEFO_INSTALLER_RECORD"), record);
    p.setProcessEnvironment(env);
    p.start(script, args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
  };
  const auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // Beside itself by default, one line per start; an argument keeps its blanks.
  ASSERT_TRUE(run({"/verysilent", "/update", "/dir=/a b/"}, {}));
  ASSERT_TRUE(run({"again"}, {}));
  // Each start adds one line with its arguments separated by tabs, in installer-args.txt beside
  // the script unless ZEFO_INSTALLER_RECORD names another file.
  EXPECT_EQ(read(dir + QStringLiteral("/installer-args.txt")), "/verysilent\t/update\t/dir=/a b/\nagain\n");
  const QString record = dir + QStringLiteral("/record.txt");
  ASSERT_TRUE(run({"/update"}, record));
  EXPECT_EQ(read(record), "/update\n");
}

TEST_F(RefServiceApi, PagesAndFilesHaveRealContent) {
  struct TCase {
    const char* target;
    int status;
    const char* contentType;
    const char* contains;
  };
  // Cases expecting 404 skip the content checks. The content type is matched as a substring, so a
  // charset suffix does not matter.
  const TCase cases[] = {
      {"/poster/10001.png", 200, "image/png", "\x89PNG"},
      {"/poster/10002.jpg", 200, "image/jpeg", "\xFF\xD8\xFF"},
      {"/poster/10009.gif", 200, "image/gif", "GIF89a"},
      {"/poster/10010.png", 404, "", ""},
      {"/avatar/qq.jpg", 200, "image/jpeg", "\xFF\xD8\xFF"},
      {"/video/YOUKU/10001/5", 200, "text/html", "width=\"640\" height=\"480\""},
      {"/video/SOHU/10001/5", 200, "text/html", "width=\"401\" height=\"401\""},
      {"/video/56/10009/5", 200, "text/html", "<embed"},
      {"/video/QQ/10001/5", 200, "text/html", "id=\"player\""},
      {"/video/NOPE/10001/5", 404, "", ""},
      {"/client/resource", 200, "text/html", "followResource"},
      {"/client/listSearch?keyWord=%E9%9D%92%E4%BA%91", 200, "text/html", "青云传"},
      {"/beginner/index", 200, "text/html", "externalClose"},
      {"/connect/sinaConnect", 200, "text/html", "obtainUser"},
      {"/connect/auto?idStr=QQ10001&callback=http%3A%2F%2Fevil.example%2F", 200, "text/html",
       "无效的返回地址"},
      {"/forum/thread-3362-1.html", 200, "text/html", "没有剧集"},
      {"/", 200, "text/html", "Zefo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    const TReply r = Send(svc, "GET", c.target);
    EXPECT_EQ(r.status, c.status);
    if (c.status != 200) continue;
    EXPECT_NE(r.contentType.find(c.contentType), std::string::npos) << r.contentType;
    EXPECT_NE(r.body.find(c.contains), std::string::npos);
  }
  // The search keyword comes back escaped, never as markup.
  const TReply search = Send(svc, "GET", "/client/listSearch?keyWord=%3Cb%3Ex");
  EXPECT_EQ(search.body.find("<b>x"), std::string::npos);
  EXPECT_NE(search.body.find("&lt;b&gt;x"), std::string::npos);
}

TEST(RefServiceProcess, StopsCleanlyWhileARequestIsHeldByAnInjectedDelay) {
  QProcess p;
  // Port 0 for every listener lets the process choose free ports. Its first line of output names
  // them after http= and control=, and the test parses them from there.
  p.start(qEnvironmentVariable("ZEFO_REFSERVICE", BinDir() + "/zefo-refservice"),
          {"--http-port", "0", "--push-port", "0", "--control-port", "0"});
  ASSERT_TRUE(p.waitForReadyRead(20000));
  const QString ready = QString::fromUtf8(p.readLine());
  const int http = ready.section("http=", 1).section(' ', 0, 0).toInt();
  const int control = ready.section("control=", 1).section(' ', 0, 0).toInt();
  httplib::Client controlClient("127.0.0.1", control);
  // /systemTime is held for 600000 ms, far longer than the test runs, so the request below stays
  // in flight.
  ASSERT_TRUE(controlClient.Post("/fail", R"({"path":"/systemTime","kind":"delay","delayMs":600000})",
                                 "application/json"));

  int status = -1;
  std::thread held([&] {
    httplib::Client client("127.0.0.1", http);
    // The 120 s read timeout keeps the client waiting while the process stops, instead of giving
    // up first.
    client.set_read_timeout(120, 0);
    const auto r = client.Get("/systemTime");
    status = r ? r->status : 0;
  });
  // Stop only once the request is held.
  const QDeadlineTimer deadline(20000);
  // /health is polled until it reports one request in flight, so the terminate below lands while
  // the request is held.
  while (!deadline.hasExpired() &&
         controlClient.Get("/health")->body.find("\"inFlight\":1") == std::string::npos)
    std::this_thread::yield();
  EXPECT_FALSE(deadline.hasExpired());
  // The process must end normally, with exit code 0, within 60 s. The held request then gets no
  // reply, so r is empty and status becomes 0.
  p.terminate();
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  held.join();
  EXPECT_EQ(status, 0) << "the held request ends without a reply";
}

// --help lists the options and exits with 0. A port that is not a number makes the process exit
// with a nonzero code.
TEST(RefServiceProcess, HelpExitsCleanlyAndBadOptionsFail) {
  QProcess p;
  const QString bin = qEnvironmentVariable("ZEFO_REFSERVICE", BinDir() + "/zefo-refservice");
  p.start(bin, {"--help"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().contains("--http-port"));
  p.start(bin, {"--http-port", "abc"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_NE(p.exitCode(), 0);
}

}  // namespace
}  // namespace zefo::test
