// Every request of the catalogue against the reference service: method,
// address, body, signing headers and the service's token check; failures,
// empty and Chinese replies, logging, and quitting with replies in flight.

#include <QUrl>

#include "ScopeGuard.h"
#include "ServiceFixture.h"
#include "net/WorkerRegistry.h"
#include "net/service/Requests.h"
#include "net/service/ServerTime.h"
#include "net/service/Statistics.h"
#include "shell/Defines.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

using test::ServiceTest;
using test::SigningHeaderNames;
using test::TOutcome;

const QString kUser = QStringLiteral("abc");
// The signing headers the reference service's token check covers for most requests, in this order;
// channel and machine join them only for the version check, as in kAllHeaders.
const QStringList kSignedHeaders = {"username", "json", "service", "time", "token"};
const QStringList kAllHeaders = {"username", "channel", "machine", "json", "service", "time", "token"};

// Percent-encodes the UTF-8 bytes of the text, leaving only unreserved characters, to build the
// expected form field for free text whose '&', '=' and '%' would otherwise split or corrupt the
// body.
QByteArray Pct(const QString& text) { return QUrl::toPercentEncoding(text); }

// One catalogue row: make builds the request around the failure callback the fixture's Run passes
// in; path, query and body are what the reference service must record; headers defaults to the
// signed set.
struct TRequestCase {
  const char* name;
  std::function<IGetDataPtr(TNotifyEvent)> make;
  const char* method;
  QString path;
  QString query;
  QByteArray body;
  QStringList headers = kSignedHeaders;
};

std::vector<TRequestCase> Catalogue() {
  // softVersion, the product version as UTF-8, opens every /behavior body.
  const QByteArray version = GetProductVersion().toUtf8();
  // Mixes a blank, '&', '=' and '%' so the expected body shows each one encoded, for example '&'
  // as %26 and '%' as %25, keeping the uninstall body at four fields.
  const QString advice = QStringLiteral("片子太少 & 更新慢=50%");
  // Booleans travel as 1 and 0: TGetMoreDetail's true and false give direct=1 and direct=0, and
  // TAutoRunStat's true, false give behavior=1&result=0; the three /behavior statistics differ by
  // code 11, 12 or 10 after the shared softVersion.
  return {
      {"TGetSubscription", [](auto f) { return std::make_shared<TGetSubscription>(f, kUser); }, "GET",
       "/resource", "", ""},
      {"TGetDetail", [](auto f) { return std::make_shared<TGetDetail>(f, kUser, "R1"); }, "GET",
       "/R1/recentUpdate", "limit=2000", ""},
      {"TGetAllEp", [](auto f) { return std::make_shared<TGetAllEp>(f, kUser, "R1"); }, "POST",
       "/play/listEpisode/", "rid=R1", ""},
      {"TGetMoreDetail later",
       [](auto f) { return std::make_shared<TGetMoreDetail>(f, kUser, "R1", "qq", "12", 30, true); }, "POST",
       "/listMoreEpisode", "", "rid=R1&site=qq&startEpisode=12&limit=30&direct=1"},
      {"TGetMoreDetail earlier",
       [](auto f) { return std::make_shared<TGetMoreDetail>(f, kUser, "R1", "qq", "20230102", 5, false); },
       "POST", "/listMoreEpisode", "", "rid=R1&site=qq&startEpisode=20230102&limit=5&direct=0"},
      {"TFollowResource", [](auto f) { return std::make_shared<TFollowResource>(f, kUser, "R1"); }, "GET",
       "/follow", "rid=R1", ""},
      // Parameters go in as they are; only a blank, which no address can
      // carry, is encoded.
      {"TFollowResource odd id", [](auto f) { return std::make_shared<TFollowResource>(f, kUser, "a b&c"); },
       "GET", "/follow", "rid=a%20b&c", ""},
      {"TCancelFollow", [](auto f) { return std::make_shared<TCancelFollow>(f, kUser, "R1"); }, "GET",
       "/cancel/R1", "", ""},
      {"TMarkAsRead", [](auto f) { return std::make_shared<TMarkAsRead>(f, kUser, "R1"); }, "GET",
       "/resetRemind/R1", "", ""},
      {"TWatchProgress",
       [](auto f) { return std::make_shared<TWatchProgress>(f, kUser, "7", "1", "1200", "R1", "youku"); },
       "GET", "/play/progress", "episode=7&minEpisode=1&duration=1200&rid=R1&site=youku", ""},
      {"TGetPlayHistory", [](auto f) { return std::make_shared<TGetPlayHistory>(f, kUser); }, "GET",
       "/play/listProgress", "limit=20", ""},
      {"TGetResource", [](auto f) { return std::make_shared<TGetResource>(f, kUser, "R1"); }, "GET",
       "/resource/load/R1", "", ""},
      {"TUserBind", [](auto f) { return std::make_shared<TUserBind>(f, kUser, "old1", "new2"); }, "GET",
       "/user/bind/old1/new2", "", ""},
      {"TGetUserBindings", [](auto f) { return std::make_shared<TGetUserBindings>(f, kUser); }, "POST",
       "/user/searchThirdPartyUser", "nickname=abc", ""},
      {"TCancelUserBindings",
       [](auto f) { return std::make_shared<TCancelUserBindings>(f, kUser, "QQ_123"); }, "PUT",
       "/user/cancelBind", "thirdPartyUsername=QQ_123", ""},
      {"TGetLatestVersion",
       [](auto f) { return std::make_shared<TGetLatestVersion>(f, kUser, "ch01", "M123"); }, "GET",
       "/version/update", "", "", kAllHeaders},
      {"TGetIp", [](auto f) { return std::make_shared<TGetIp>(f, kUser); }, "POST", "/service/ip", "", ""},
      {"TStatistics", [](auto f) { return std::make_shared<TStatistics>(f, kUser); }, "POST", "/behavior", "",
       "softVersion=" + version},
      {"TAutoRunStat", [](auto f) { return std::make_shared<TAutoRunStat>(f, kUser, true, false); }, "POST",
       "/behavior", "", "softVersion=" + version + "&code=11&behavior=1&result=0"},
      {"THeartBeat", [](auto f) { return std::make_shared<THeartBeat>(f, kUser); }, "POST", "/behavior", "",
       "softVersion=" + version + "&code=12"},
      {"TUninstallStat", [advice](auto f) { return std::make_shared<TUninstallStat>(f, kUser, 5, advice); },
       "POST", "/behavior", "", "softVersion=" + version + "&code=10&behavior=5&result=" + Pct(advice)},
  };
}

TEST_F(ServiceTest, EveryRequestIsSentAsTheCatalogueSaysAndPassesTheTokenCheck) {
  for (const TRequestCase& c : Catalogue()) {
    SCOPED_TRACE(c.name);
    // Clearing first leaves the recorded list holding only this row's request, so the single entry
    // checked below is surely this one.
    ASSERT_TRUE(Service()->ClearRequests());
    const TOutcome outcome = Run(c.make);
    EXPECT_EQ(outcome.fails, 0);
    EXPECT_EQ(outcome.texts.size(), 1);
    const QList<test::TRecordedRequest> requests = Service()->Requests();
    ASSERT_EQ(requests.size(), 1);
    const test::TRecordedRequest& r = requests.first();
    EXPECT_EQ(r.method, QLatin1String(c.method));
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.query);
    EXPECT_EQ(r.body, c.body);
    // Compared as ordered lists, so an extra, missing or reordered signing header fails the row.
    EXPECT_EQ(SigningHeaderNames(r), c.headers);
    // The verdict is the reference service's own token check of the headers it received.
    EXPECT_EQ(r.verdict, QStringLiteral("ok"));
    EXPECT_EQ(r.Header("username"), kUser);
    // Only requests with a body method must declare its length; for an empty POST body that is
    // "0".
    if (QLatin1String(c.method) != QLatin1String("GET")) {
      EXPECT_EQ(r.Header("Content-Length"), QString::number(c.body.size()));
    }
    // Only the version check sends channel and machine, and they must arrive as passed to its
    // constructor.
    if (c.headers == kAllHeaders) {
      EXPECT_EQ(r.Header("channel"), QStringLiteral("ch01"));
      EXPECT_EQ(r.Header("machine"), QStringLiteral("M123"));
    }
  }
}

// Chinese text and full-width punctuation must survive percent-encoding as UTF-8 and decode back
// unchanged.
TEST_F(ServiceTest, ChineseAdviceArrivesIntact) {
  const QString advice = QStringLiteral("希望多一些美剧，谢谢！");
  ASSERT_EQ(Run([&](auto f) { return std::make_shared<TUninstallStat>(f, kUser, 3, advice); }).fails, 0);
  const auto requests = RequestsTo(QStringLiteral("/behavior"));
  ASSERT_EQ(requests.size(), 1);
  const QByteArray body = requests.first().body;
  // Skips the seven characters of "result=" and takes the rest of the body, which works because
  // result is the last field.
  const QByteArray field = body.mid(body.indexOf("result=") + 7);
  EXPECT_EQ(QUrl::fromPercentEncoding(field), advice);
}

// The token check passes only if the service hashes the same UTF-8 bytes of the name as the client
// did, and the header must decode back to the same name.
TEST_F(ServiceTest, NonAsciiUserNamesAreSignedAsUtf8) {
  const QString user = QStringLiteral("张三_qq");
  const TOutcome outcome = Run([&](auto f) { return std::make_shared<TGetSubscription>(f, user); });
  EXPECT_EQ(outcome.fails, 0);
  const auto requests = RequestsTo(QStringLiteral("/resource"));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.first().verdict, QStringLiteral("ok"));
  EXPECT_EQ(requests.first().Header("username"), user);
}

// Fetching the service time sends no signing headers at all, since the time and token they would
// carry depend on the difference this request is meant to learn.
TEST_F(ServiceTest, TheServerTimeRequestIsPlainGet) {
  const TOutcome outcome = Run([](auto f) { return std::make_shared<TServerTimeRequest>(f); });
  EXPECT_EQ(outcome.texts.size(), 1);
  const auto requests = RequestsTo(QStringLiteral("/systemTime"));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.first().method, QStringLiteral("GET"));
  EXPECT_TRUE(SigningHeaderNames(requests.first()).isEmpty());
}

// HTTP error statuses and transport faults alike count as exactly one failure and deliver no text
// to the data handler.
TEST_F(ServiceTest, FailedRepliesCallOnFailOnceAndNoHandler) {
  struct TCase {
    const char* name;
    test::TFailure failure;
  } cases[] = {
      {"404", test::StatusReply(404)},
      {"500", test::StatusReply(500)},
      {"dropped connection", test::Fault("close")},
      {"truncated body", test::Fault("truncated")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), c.failure));
    const TOutcome outcome = Run([](auto f) { return std::make_shared<TGetSubscription>(f, kUser); });
    EXPECT_EQ(outcome.fails, 1);
    EXPECT_TRUE(outcome.texts.isEmpty());
  }
}

TEST_F(ServiceTest, RefusedConnectionIsAFailure) {
  TOutcome outcome;
  {
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused; the block limits the changed ZEFO_SERVICE_URL to this one run.
    const test::ScopedEnv refused("ZEFO_SERVICE_URL", "http://127.0.0.1:1");
    outcome = Run([](auto f) { return std::make_shared<TGetSubscription>(f, kUser); });
  }
  EXPECT_EQ(outcome.fails, 1);
  EXPECT_TRUE(outcome.texts.isEmpty());
}

// A successful reply goes to the handler as text untouched, even when it is empty or not JSON;
// judging its content is left to the handler.
TEST_F(ServiceTest, RepliesReachTheHandlerAsTheyCame) {
  struct TCase {
    const char* name;
    QByteArray body;
  } cases[] = {
      {"empty", ""},
      {"Chinese", QStringLiteral("{\"code\":1,\"result\":\"琅琊榜 第二季\"}").toUtf8()},
      {"not JSON", "<html>oops"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), test::BodyReply(c.body)));
    const TOutcome outcome = Run([](auto f) { return std::make_shared<TGetSubscription>(f, kUser); });
    EXPECT_EQ(outcome.fails, 0);
    EXPECT_EQ(outcome.texts, QStringList{QString::fromUtf8(c.body)});
  }
}

// The difference grows by 60000 ms after the request object is built, so a stamp taken in the
// constructor would fall a minute outside the bounds; the time header must lie between stamps
// taken just before and just after the run.
TEST_F(ServiceTest, TheTimeIsTakenWhenTheRequestIsSent) {
  auto outcome = std::make_shared<TOutcome>();
  auto getter = std::make_shared<TGetSubscription>(nullptr, kUser);
  // Learned after the request object exists: the request must use it.
  SetClockDifference(ClockDifference() + 60000);
  const int64_t before = SignedTimeStamp(LocalWallSeconds(), ClockDifference());
  TQueryThread::Run(TExecutable::Create(getter), false);
  // The run goes to a query thread, so the recorded request is read only after every such thread
  // has ended.
  ASSERT_TRUE(test::WaitForThreadsGone());
  const int64_t after = SignedTimeStamp(LocalWallSeconds(), ClockDifference());
  const auto requests = RequestsTo(QStringLiteral("/resource"));
  ASSERT_EQ(requests.size(), 1);
  const qint64 time = requests.first().Header("time").toLongLong();
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
}

// The 404 on /follow makes TFollowResource log its begin and an exception line with the status
// line but no end, while the successful request logs both; neither the salt nor any token actually
// sent may appear anywhere in the log.
TEST_F(ServiceTest, LogsBeginEndAndFailuresWithoutSecrets) {
  test::LogCapture log;
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/follow"), test::StatusReply(404)));
  Run([](auto f) { return std::make_shared<TGetSubscription>(f, kUser); });
  Run([](auto f) { return std::make_shared<TFollowResource>(f, kUser, "R1"); });
  EXPECT_TRUE(log.Contains(QStringLiteral("TGetSubscription.Get begin")));
  EXPECT_TRUE(log.Contains(QStringLiteral("TGetSubscription.Get end")));
  EXPECT_TRUE(log.Contains(QStringLiteral("TFollowResource.Get begin")));
  EXPECT_FALSE(log.Contains(QStringLiteral("TFollowResource.Get end")));
  EXPECT_TRUE(log.Contains(QStringLiteral("TFollowResource.Get Exception: HTTP/1.1 404")));
  EXPECT_FALSE(log.Contains(ServiceConfig::TokenSalt()));
  for (const auto& r : Service()->Requests()) {
    EXPECT_FALSE(log.Contains(r.Header("token")));
  }
}

// Three requests are held by slow replies; ShutdownAll must abort them within kAbortWaitMs, leave
// no live query thread, and the aborts must reach neither the fail callback nor the data handler,
// even once queued events are delivered.
TEST_F(ServiceTest, QuittingWithSlowRepliesInFlightEndsEveryWorker) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/resource"), test::SlowReplies()));
  auto outcome = std::make_shared<TOutcome>();
  for (int i = 0; i < 3; ++i) {
    // Each callback holds the shared outcome, so it stays valid whenever a worker might call it,
    // including after the loop ends.
    auto getter = std::make_shared<TGetSubscription>([outcome](IExecutable*) { outcome->fails++; }, kUser);
    auto handler = TOnData::Create([outcome](IOnData& d) { outcome->texts << d.GetData(); });
    TQueryThread::Run(TExecutable::Create(getter, handler), false);
  }
  // A moment for the requests to leave (the service records a request only
  // once it has answered); quitting works the same for any still starting.
  (void)test::WaitFor([] { return false; }, 200);
  EXPECT_TRUE(TWorkerRegistry::ShutdownAll(test::kAbortWaitMs));  // aborted, not waited for
  EXPECT_EQ(TQueryThread::LiveCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(outcome->fails, 0);
  EXPECT_TRUE(outcome->texts.isEmpty());
}

}  // namespace
}  // namespace zefo
