// The episode manager against the reference service over real HTTP: the
// demo catalogue's numbered, dated and multi-part shows on several sites,
// exact replies injected by the service, failures and malformed replies.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ServiceFixture.h"
#include "data/episodes/EpisodeManager.h"
#include "net/service/Requests.h"

namespace zefo {
namespace {

using test::RefService;
using test::TFailure;

// User name the manager's user callback returns. PerSiteRequests expects it in every per-site
// request's "username" header. The progress test reports under it, so a later detail reply can
// carry that progress back.
const QString kUser = QStringLiteral("ep-user");

}  // namespace

// Lets gtest print states by name in failure messages. The table is indexed by the enum value, so
// its order must follow the enum from esFailed to esAllEpReady. Any value above esAllEpReady
// prints "?".
void PrintTo(TEpMgrState s, std::ostream* os) {
  static const char* const kNames[] = {"esFailed", "esCreated", "esInitialized", "esEpReady", "esAllEpReady"};
  *os << (s <= esAllEpReady ? kNames[s] : "?");
}

namespace {

// Listener that keeps the state seen at each notice, in order, repeats included. `also` runs after
// the state is stored, so a test can act from inside a notice, for example by unsubscribing.
class TRecorder : public IEpListener {
 public:
  std::vector<TEpMgrState> states;
  std::function<void(IEpisodeMgr&)> also;
  // Reads the state while the notice is being given, so `states` shows the sequence as it was
  // told, not just the final state.
  void OnEpMgrChanged(IEpisodeMgr& mgr) override {
    states.push_back(mgr.GetState());
    if (also) also(mgr);
  }
};

// Serialises the object compactly and wraps it as a body the service sends back instead of its own
// reply for the injected path.
TFailure Body(const QJsonObject& o) {
  return test::BodyReply(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Builds one detail-reply entry. Its id joins rid, site and episode with '-', so ("10001", "5",
// "QQ") gives "10001-5-QQ". The title defaults to empty, and every entry gets the same update
// time.
QJsonObject Entry(const QString& rid, const QString& episode, const QString& site,
                  const QString& title = QString()) {
  return QJsonObject{{"resourceId", rid},
                     {"title", title},
                     {"episode", episode},
                     {"id", rid + QLatin1Char('-') + site + QLatin1Char('-') + episode},
                     {"sourceOfSite", site},
                     {"sourceUrl", QStringLiteral("http://v.example/") + site + QLatin1Char('/') + episode},
                     {"updateTime", "2026-12-01 10:00:00"}};
}

// Builds the crawlsites array with one object per code, each with maxEpisode "9". Codes are kept
// as given, so a duplicate such as the second "QQ" in {"YOUKU", "QQ", "QQ"} reaches the manager.
QJsonArray Sites(const QStringList& codes) {
  QJsonArray a;
  for (const QString& c : codes) a.append(QJsonObject{{"site", c}, {"maxEpisode", "9"}});
  return a;
}

// A detail reply with code 1 and the entries under "result". crawlsites and playProgress are
// inserted only when non-empty, so an empty argument leaves the member out entirely rather than
// present and empty.
QJsonObject Detail(const QJsonArray& entries, const QJsonArray& sites = {}, const QJsonArray& progress = {}) {
  QJsonObject o{{"code", 1}, {"message", "EpisodeList"}, {"result", entries}};
  if (!sites.isEmpty()) o.insert("crawlsites", sites);
  if (!progress.isEmpty()) o.insert("playProgress", progress);
  return o;
}

// Fixture for tests that run against the reference service. It builds managers for a resource id
// and reads back the per-site requests the service recorded.
class EpisodeManagerTest : public test::ServiceTest {
 protected:
  // Only FdwResID is filled in on the resource info. The manager gets the user name through a
  // callback that always returns kUser.
  std::shared_ptr<TEpisodeMgr> Make(const QString& rid) {
    auto res = std::make_shared<TResourceInfo>();
    res->FdwResID = rid;
    return TEpisodeMgr::Create(res, [] { return kUser; });
  }

  // Starts the manager and waits until no request of it is left.
  void Run(TEpisodeMgr& mgr) {
    mgr.InitData();
    // ASSERT in a void helper returns only from Run. The calling test then goes on and fails on
    // its own expectations if requests were still running after the 20000 limit.
    ASSERT_TRUE(test::WaitForThreadsGone(20000));
  }

  // Keeps only /listMoreEpisode requests, in the order the service recorded them. Each must carry
  // kUser and a form body of five '&'-separated fields: fields 2 to 4 are fixed (start 0, limit
  // 2000, direct 1). The site name is field 1 with its first five characters dropped. A body with
  // the wrong field count is reported and skipped rather than indexed.
  QStringList PerSiteRequests() {
    QStringList sites;
    for (const auto& r : Service()->Requests()) {
      if (r.path != QLatin1String("/listMoreEpisode")) continue;
      EXPECT_EQ(r.Header(QStringLiteral("username")), kUser);
      const QString body = QString::fromUtf8(r.body);
      const QStringList fields = body.split(QLatin1Char('&'));
      EXPECT_EQ(fields.size(), 5) << body.toStdString();
      if (fields.size() != 5) continue;
      EXPECT_EQ(fields[2], QStringLiteral("startEpisode=0"));
      EXPECT_EQ(fields[3], QStringLiteral("limit=2000"));
      EXPECT_EQ(fields[4], QStringLiteral("direct=1"));
      sites << fields[1].mid(5);
    }
    return sites;
  }
};

// ---- the demo catalogue, walked to the end ---------------------------------

struct TCatalogueCase {
  // Used as the gtest name suffix by the instantiation's naming lambda.
  const char* name;
  const char* rid;
  // State expected once every request is gone: esAllEpReady when sites were asked, esEpReady when
  // none were.
  TEpMgrState final;
  // Number of episode keys expected after the walk.
  int epCount;
  QStringList perSite;  // per-site requests, in order
  // Expected first key in order. An empty value skips the sample checks, as for a show with no
  // episodes.
  QString sampleKey;
  // How many sites are expected to carry sampleKey.
  int sampleSites;
};
// Prints only the case name, so failure output stays short.
void PrintTo(const TCatalogueCase& c, std::ostream* os) { *os << c.name; }

class EpisodeCatalogueTest : public EpisodeManagerTest,
                             public ::testing::WithParamInterface<TCatalogueCase> {};

// Walks each demo show to the end. The notices must be esCreated (from subscribing),
// esInitialized, esEpReady, then one per per-site reply. For six_sites that is 3 + 5 = 8 notices
// ending in esAllEpReady. Key "1" still has 6 sites, because the sixth came with the detail reply
// itself.
TEST_P(EpisodeCatalogueTest, GathersEverySiteOneAfterAnother) {
  const TCatalogueCase& c = GetParam();
  auto mgr = Make(QString::fromLatin1(c.rid));
  TRecorder rec;
  mgr->Subscribe(&rec);
  Run(*mgr);

  EXPECT_EQ(mgr->GetState(), c.final);
  EXPECT_EQ(mgr->GetEpCount(), c.epCount);
  EXPECT_EQ(PerSiteRequests(), c.perSite);
  // After a full walk every queued site has been answered, so the queue is empty.
  EXPECT_TRUE(mgr->QueuedSites().isEmpty());
  // Subscribing, starting, the first reply, then one notice per site.
  ASSERT_GE(rec.states.size(), 3u);
  EXPECT_EQ(rec.states[0], esCreated);
  EXPECT_EQ(rec.states[1], esInitialized);
  EXPECT_EQ(rec.states[2], esEpReady);
  EXPECT_EQ(rec.states.size(), 3 + c.perSite.size());
  EXPECT_EQ(rec.states.back(), c.final);
  if (!c.sampleKey.isEmpty()) {
    EXPECT_TRUE(mgr->HasEpisode(c.sampleKey));
    EXPECT_EQ(mgr->GetEpSitesCount(c.sampleKey), c.sampleSites);
    EXPECT_EQ(mgr->GetEpByIdx(0), c.sampleKey);
    EXPECT_EQ(mgr->FindEp(c.sampleKey), 0);
  }
  // One past the last index yields an empty string, not a crash. The loop below relies on the same
  // bounds.
  EXPECT_EQ(mgr->GetEpByIdx(c.epCount), QString());
  // Strict ascent under CompareEpisodeKeys proves both the order and that no key appears twice.
  for (int i = 1; i < mgr->GetEpCount(); ++i)
    ASSERT_LT(CompareEpisodeKeys(mgr->GetEpByIdx(i - 1), mgr->GetEpByIdx(i)), 0) << i;
}

// one_site ends at esEpReady with no per-site request, since its only site already answered with
// the detail reply. not_released has no episode at all and an empty sample key.
INSTANTIATE_TEST_SUITE_P(
    Demo, EpisodeCatalogueTest,
    ::testing::Values(
        TCatalogueCase{
            "six_sites", "10001", esAllEpReady, 128, {"QQ", "SOHU", "QIYI", "LETV", "TUDOU"}, "1", 6},
        TCatalogueCase{"one_site", "10007", esEpReady, 66, {}, "1", 1},
        TCatalogueCase{"two_parts_each",
                       "10003",
                       esAllEpReady,
                       80,
                       {"QIYI", "LETV", "TUDOU", "BILIBILI"},
                       QStringLiteral("1000101380"),
                       5},
        TCatalogueCase{"dated", "10004", esAllEpReady, 157, {"LETV", "TUDOU", "BILIBILI"}, "20220101", 4},
        // Announced only: no site carries it yet.
        TCatalogueCase{"not_released", "10005", esEpReady, 0, {}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks, on the fully gathered six-site show, lookups by key and index, per-site entries, title
// choice and played marks. It then checks that a restart keeps all of them.
TEST_F(EpisodeManagerTest, SitesTitlesAndPlayedMarksOfAGatheredShow) {
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  ASSERT_EQ(mgr->GetState(), esAllEpReady);
  // Keys sort by number, not as text: "128" sits at index 127 and "10" at index 9. Text order
  // would put "10" right after "1".
  EXPECT_EQ(mgr->GetEpByIdx(127), QStringLiteral("128"));
  EXPECT_EQ(mgr->FindEp(QStringLiteral("10")), 9);
  EXPECT_EQ(mgr->FindEp(QStringLiteral("129")), -1);

  // Entries come in site order; each knows its site record.
  const ISiteInfoPtr first = mgr->GetEpSite(QStringLiteral("5"), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetName(), QStringLiteral("YOUKU"));
  EXPECT_EQ(first->GetLatestEp(), QStringLiteral("128"));
  EXPECT_EQ(mgr->GetEpSite(QStringLiteral("5"), 5)->GetName(), QStringLiteral("TUDOU"));
  EXPECT_FALSE(mgr->GetEpSite(QStringLiteral("5"), 6));
  EXPECT_FALSE(mgr->GetEpSite(QStringLiteral("999"), 0));
  // GetEp with a site that has no entry, or an empty site, falls back to the first entry (YOUKU).
  // An unknown key returns null.
  EXPECT_EQ(mgr->GetEp(QStringLiteral("5"), QStringLiteral("QIYI"))->GetsourceOfSite(),
            QStringLiteral("QIYI"));
  EXPECT_EQ(mgr->GetEp(QStringLiteral("5"), QStringLiteral("NOSUCH"))->GetsourceOfSite(),
            QStringLiteral("YOUKU"));
  EXPECT_EQ(mgr->GetEp(QStringLiteral("5"), QString())->GetsourceOfSite(), QStringLiteral("YOUKU"));
  EXPECT_FALSE(mgr->GetEp(QStringLiteral("999"), QString()));

  // "第5集" (34), "5" (0) and the long title with the show's name: the long one.
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("5")),
            mgr->GetEp(QStringLiteral("5"), QStringLiteral("SOHU"))->GetTitle());
  // An unknown key gives an empty title rather than a null dereference.
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("999")), QString());

  EXPECT_FALSE(mgr->GetEpPlayed(QStringLiteral("7")));
  // Marks the entries of every site for key "7". The loop checks each site's entry, not just the
  // first.
  mgr->SetEpPlayed(QStringLiteral("7"));
  EXPECT_TRUE(mgr->GetEpPlayed(QStringLiteral("7")));
  for (int i = 0; i < mgr->GetEpSitesCount(QStringLiteral("7")); ++i)
    EXPECT_TRUE(
        mgr->GetEp(QStringLiteral("7"), mgr->GetEpSite(QStringLiteral("7"), i)->GetName())->GetIsPlayed());
  // A key with no entries is ignored, and asking for it still reports unplayed.
  mgr->SetEpPlayed(QStringLiteral("999"));  // no entries: nothing happens
  EXPECT_FALSE(mgr->GetEpPlayed(QStringLiteral("999")));

  // A restart keeps what was gathered; known sites are not asked again.
  ASSERT_TRUE(Service()->ClearRequests());
  TRecorder rec;
  mgr->Subscribe(&rec);
  mgr->Update();
  ASSERT_TRUE(test::WaitForThreadsGone(20000));
  // The first four notices are the state at subscribing (esAllEpReady), the reset to esCreated by
  // Update, esInitialized, and esEpReady from the detail reply.
  EXPECT_EQ((std::vector<TEpMgrState>(rec.states.begin(), rec.states.begin() + 4)),
            (std::vector<TEpMgrState>{esAllEpReady, esCreated, esInitialized, esEpReady}));
  // With no site left to ask, the restart stays at esEpReady even though everything was gathered
  // before.
  EXPECT_EQ(mgr->GetState(), esEpReady);
  EXPECT_EQ(mgr->GetEpCount(), 128);
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("1")), 6);
  // The played mark set before the restart is still there afterwards.
  EXPECT_TRUE(mgr->GetEpPlayed(QStringLiteral("7")));
  EXPECT_TRUE(PerSiteRequests().isEmpty());
  mgr->Unsubscribe(&rec);
}

// ---- the state table ---------------------------------------------------------

struct TFailureCase {
  const char* name;
  const char* path;  // where the failure is injected
  TFailure failure;
  TEpMgrState final;
  std::vector<TEpMgrState> notices;  // after subscribing
  int perSite;                       // per-site requests made
  int queued;                        // sites left in the queue
};
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.name; }

class EpisodeStateTest : public EpisodeManagerTest, public ::testing::WithParamInterface<TFailureCase> {};

// Injects one failure or reply at the case's path, then runs resource 10002. The notice list is
// cleared after subscribing so it holds only what the run itself reports, without the esCreated
// from Subscribe.
TEST_P(EpisodeStateTest, FollowsTheStateTable) {
  const TFailureCase& c = GetParam();
  ASSERT_TRUE(Service()->InjectFailure(QString::fromLatin1(c.path), c.failure));
  auto mgr = Make(QStringLiteral("10002"));
  TRecorder rec;
  mgr->Subscribe(&rec);
  rec.states.clear();
  Run(*mgr);
  EXPECT_EQ(mgr->GetState(), c.final);
  EXPECT_EQ(rec.states, c.notices);
  EXPECT_EQ(PerSiteRequests().size(), c.perSite);
  EXPECT_EQ(mgr->QueuedSites().size(), c.queued);
}

// Short aliases keep the notice lists in the table below readable.
const TEpMgrState I = esInitialized, R = esEpReady, A = esAllEpReady, F = esFailed;

// all_fine injects at a path the manager does not request, so every reply is the service's own.
// That gives I, R from the detail reply, R for each of the first four site replies and A after the
// fifth: 7 notices for 5 sites. In site_500, one request fails and all five sites stay queued, the
// failed one included.
INSTANTIATE_TEST_SUITE_P(
    Replies, EpisodeStateTest,
    ::testing::Values(
        TFailureCase{
            "all_fine", "/none", test::Fault(QStringLiteral("status")), A, {I, R, R, R, R, R, A}, 5, 0},
        // A failed detail request: failed, told twice.
        TFailureCase{
            "detail_500", "/10002/recentUpdate", test::Fault(QStringLiteral("status")), F, {I, F, F}, 0, 0},
        TFailureCase{"detail_dropped",
                     "/10002/recentUpdate",
                     test::Fault(QStringLiteral("close")),
                     F,
                     {I, F, F},
                     0,
                     0},
        // A refusal still moves on; nothing was learnt, so no site is asked.
        TFailureCase{"detail_refused",
                     "/10002/recentUpdate",
                     Body(QJsonObject{{"code", 0}, {"message", "no"}, {"result", QJsonArray()}}),
                     R,
                     {I, R},
                     0,
                     0},
        TFailureCase{"detail_without_result",
                     "/10002/recentUpdate",
                     Body(QJsonObject{{"code", 1}, {"message", ""}}),
                     R,
                     {I, R},
                     0,
                     0},
        // The resource's own reply empty or not JSON fails, so the detail
        // window offers a retry instead of showing the show as dead.
        TFailureCase{"detail_not_json",
                     "/10002/recentUpdate",
                     test::Fault(QStringLiteral("malformed")),
                     F,
                     {I, F},
                     0,
                     0},
        // A body cut short is a failed transfer, not a reply.
        TFailureCase{"detail_truncated",
                     "/10002/recentUpdate",
                     test::Fault(QStringLiteral("truncated")),
                     F,
                     {I, F, F},
                     0,
                     0},
        TFailureCase{"detail_empty", "/10002/recentUpdate", test::BodyReply(""), F, {I, F}, 0, 0},
        // Other faults move on as a refusal does, so the window never waits.
        TFailureCase{"detail_code_text",
                     "/10002/recentUpdate",
                     test::BodyReply(R"({"code":"1","message":"","result":[]})"),
                     R,
                     {I, R},
                     0,
                     0},
        TFailureCase{"detail_array", "/10002/recentUpdate", test::BodyReply("[1,2]"), R, {I, R}, 0, 0},
        // A failed per-site request only tells; the queue waits for a retry.
        TFailureCase{
            "site_500", "/listMoreEpisode", test::Fault(QStringLiteral("status")), R, {I, R, R}, 1, 5},
        // An unreadable per-site reply counts as that site's answer.
        TFailureCase{"site_not_json",
                     "/listMoreEpisode",
                     test::Fault(QStringLiteral("malformed")),
                     A,
                     {I, R, R, R, R, R, A},
                     5,
                     0},
        TFailureCase{"site_refused",
                     "/listMoreEpisode",
                     Body(QJsonObject{{"code", 0}, {"message", ""}, {"result", QJsonArray()}}),
                     A,
                     {I, R, R, R, R, R, A},
                     5,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// The detail reply is held back and the all-episodes request fails. The failure is told first, and
// the late detail reply tells esFailed again.
TEST_F(EpisodeManagerTest, AllEpisodesFailureBeforeTheDetailReplyFails) {
  // The detail reply comes late, so the all-episodes failure is first.
  TFailure slow = test::Fault(QStringLiteral("delay"));
  // 400 is long enough for the all-episodes failure to arrive before the detail reply in this
  // test.
  slow.delayMs = 400;
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10007/recentUpdate"), slow));
  ASSERT_TRUE(
      Service()->InjectFailure(QStringLiteral("/play/listEpisode/"), test::Fault(QStringLiteral("status"))));
  auto mgr = Make(QStringLiteral("10007"));
  TRecorder rec;
  mgr->Subscribe(&rec);
  Run(*mgr);
  EXPECT_EQ(rec.states, (std::vector<TEpMgrState>{esCreated, esInitialized, esFailed, esFailed}));
  // The late reply still brings its entries, but the state stays.
  EXPECT_EQ(mgr->GetState(), esFailed);
  // Entries from the late reply are stored even though the state stays esFailed.
  EXPECT_TRUE(mgr->HasEpisode(QStringLiteral("1")));

  // A retry starts both requests again.
  rec.states.clear();
  // Update from esFailed starts over. With nothing injected any more, the notices go esCreated,
  // esInitialized, esEpReady.
  mgr->Update();
  ASSERT_TRUE(test::WaitForThreadsGone(20000));
  EXPECT_EQ(rec.states, (std::vector<TEpMgrState>{esCreated, esInitialized, esEpReady}));
}

// Covers how InitData and Update behave outside esCreated, duplicate subscriptions, and a listener
// leaving during a notice.
TEST_F(EpisodeManagerTest, InitDataUpdateAndListeners) {
  auto mgr = Make(QStringLiteral("10007"));
  TRecorder a, b;
  // Update before any start launches no query thread, as LiveCount shows.
  mgr->Update();  // in esCreated: nothing at all
  EXPECT_EQ(TQueryThread::LiveCount(), 0);
  mgr->Subscribe(&a);
  mgr->Subscribe(&a);  // once only
  // Subscribing tells the new listener the current state right away. The repeated Subscribe added
  // no second notice.
  EXPECT_EQ(a.states, std::vector<TEpMgrState>{esCreated});
  mgr->Subscribe(&b);
  // A listener that leaves while being told does not stop the others.
  a.also = [&](IEpisodeMgr& m) { m.Unsubscribe(&a); };
  Run(*mgr);
  EXPECT_EQ(a.states, (std::vector<TEpMgrState>{esCreated, esInitialized}));
  EXPECT_EQ(b.states, (std::vector<TEpMgrState>{esCreated, esInitialized, esEpReady}));

  // Outside esCreated InitData only tells.
  ASSERT_TRUE(Service()->ClearRequests());
  // A second InitData only notifies: `b` gets a fourth notice, no thread starts and no request
  // reaches the service.
  mgr->InitData();
  EXPECT_EQ(TQueryThread::LiveCount(), 0);
  EXPECT_EQ(b.states.back(), esEpReady);
  EXPECT_EQ(b.states.size(), 4u);
  // OnQueryFail outside esInitialized adds one notice and leaves esEpReady in place.
  mgr->OnQueryFail();  // not esInitialized: one notice, no change
  EXPECT_EQ(b.states.size(), 5u);
  EXPECT_EQ(mgr->GetState(), esEpReady);
  EXPECT_TRUE(Service()->Requests().isEmpty());
}

// ---- the detail reply ----------------------------------------------------------

TEST_F(EpisodeManagerTest, QueuesOnlySitesOtherThanTheRepliesOwn) {
  // Sites YOUKU and QQ; the last entry is from QQ, so only YOUKU is asked.
  ASSERT_TRUE(Service()->InjectFailure(
      QStringLiteral("/10001/recentUpdate"),
      Body(Detail({Entry("10001", "1", "YOUKU"), Entry("10001", "2", "QQ")}, Sites({"YOUKU", "QQ", "QQ"})))));
  // The last detail entry is from QQ, so QQ counts as the reply's own site. The duplicate QQ in
  // crawlsites is not queued, and YOUKU is asked exactly once.
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  EXPECT_EQ(PerSiteRequests(), QStringList{QStringLiteral("YOUKU")});
  EXPECT_EQ(mgr->GetState(), esAllEpReady);
  // YOUKU's real reply added all its episodes beside the injected ones.
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("1")), 1);
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("2")), 2);
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("128")), 1);
}

TEST_F(EpisodeManagerTest, WithoutEntriesEverySiteIsAsked) {
  // No entry, so no site is the reply's own.
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10001/recentUpdate"),
                                       Body(Detail({}, Sites({"YOUKU", "QQ"})))));
  // With no entries, both crawlsites are asked in the order listed, and key "1" ends with one
  // entry from each.
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  EXPECT_EQ(PerSiteRequests(), (QStringList{"YOUKU", "QQ"}));
  EXPECT_EQ(mgr->GetState(), esAllEpReady);
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("1")), 2);
}

TEST_F(EpisodeManagerTest, EntriesOfOneSiteCountOnceAndOtherResourcesAreSkipped) {
  // Duration and minEpisode both "0" keep the plain key "5", so QIYI joins YOUKU and QQ under it.
  QJsonObject sized = Entry("10001", "5", "QIYI");
  sized.insert("duration", "0");
  sized.insert("minEpisode", "0");  // both "0": the plain key
  // minEpisode "2" moves this LETV entry to a composite key, while its displayed episode stays
  // "5".
  QJsonObject part = Entry("10001", "5", "LETV");
  part.insert("duration", "");
  part.insert("minEpisode", "2");
  ASSERT_TRUE(Service()->InjectFailure(
      QStringLiteral("/10001/recentUpdate"),
      Body(Detail({Entry("10001", "5", "YOUKU", "first"), Entry("10001", "5", "YOUKU", "second"),
                   Entry("10001", "5", "QQ"), Entry("99999", "6", "QQ"), sized, part}))));
  // The all-episodes reply is refused, so the keys come only from the detail reply.
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/play/listEpisode/"),
                                       Body(QJsonObject{{"code", 0}, {"message", ""}})));
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  // Three sites under "5": the second YOUKU entry is dropped and the first, titled "first", stays.
  EXPECT_EQ(mgr->GetEpSitesCount(QStringLiteral("5")), 3);
  EXPECT_EQ(mgr->GetEp(QStringLiteral("5"), QStringLiteral("YOUKU"))->GetTitle(), QStringLiteral("first"));
  // The entry of resource 99999 is skipped, so episode "6" never appears.
  EXPECT_FALSE(mgr->HasEpisode(QStringLiteral("6")));
  EXPECT_TRUE(mgr->HasEpisode(QStringLiteral("50002") + QStringLiteral("00000")));
  const IItemInfoPtr p = mgr->GetEp(QStringLiteral("5000200000"), QString());
  EXPECT_EQ(p->GetMin(), QStringLiteral("2"));
  EXPECT_EQ(p->GetDuration(), QString());
  EXPECT_EQ(p->GetDisplayedep(), QStringLiteral("5"));
  // Two keys: "5" and the composite one from LETV.
  EXPECT_EQ(mgr->GetEpCount(), 2);
}

// A detail reply whose fault sits at a given point, with the keys expected to survive it.
struct TMalformedCase {
  const char* name;
  QJsonObject reply;
  QStringList keptKeys;  // entries read before the fault stay
};
void PrintTo(const TMalformedCase& c, std::ostream* os) { *os << c.name; }

class EpisodeMalformedTest : public EpisodeManagerTest,
                             public ::testing::WithParamInterface<TMalformedCase> {};

// The all-episodes reply is refused here too, so only the detail reply supplies keys. In every
// case the manager reaches esEpReady and asks no site, even where crawlsites names QQ.
TEST_P(EpisodeMalformedTest, KeepsWhatCameBeforeTheFaultAndMovesOn) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10001/recentUpdate"), Body(GetParam().reply)));
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/play/listEpisode/"),
                                       Body(QJsonObject{{"code", 0}, {"message", ""}})));
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  EXPECT_EQ(mgr->GetState(), esEpReady);
  QStringList keys;
  for (int i = 0; i < mgr->GetEpCount(); ++i) keys << mgr->GetEpByIdx(i);
  EXPECT_EQ(keys, GetParam().keptKeys);
  EXPECT_TRUE(PerSiteRequests().isEmpty());
}

// Takes the object by value, so the shared kGood and kGood2 stay unchanged between cases.
QJsonObject WithoutMember(QJsonObject o, const char* member) {
  o.remove(QLatin1String(member));
  return o;
}

QJsonObject WithMember(QJsonObject o, const char* member, const QJsonValue& v) {
  o.insert(QLatin1String(member), v);
  return o;
}

// Episodes "1" and "2" on YOUKU, used as the well-formed parts of the malformed replies.
const QJsonObject kGood = Entry("10001", "1", "YOUKU");
const QJsonObject kGood2 = Entry("10001", "2", "YOUKU");

// Reading stops at the first bad entry. In entry_not_object, "2" after the number is lost. A bad
// first entry loses everything. A bad crawlsites member keeps all entries already read.
INSTANTIATE_TEST_SUITE_P(
    Replies, EpisodeMalformedTest,
    ::testing::Values(
        TMalformedCase{"entry_not_object", Detail({kGood, QJsonValue(3), kGood2}, Sites({"QQ"})), {"1"}},
        TMalformedCase{"entry_without_sourceUrl",
                       Detail({kGood, WithoutMember(kGood2, "sourceUrl")}, Sites({"QQ"})),
                       {"1"}},
        TMalformedCase{"entry_without_resourceId",
                       Detail({WithoutMember(kGood, "resourceId"), kGood2}, Sites({"QQ"})),
                       {}},
        TMalformedCase{"duration_without_minEpisode",
                       Detail({kGood, WithMember(kGood2, "duration", "30")}, Sites({"QQ"})),
                       {"1"}},
        TMalformedCase{
            "crawlsites_not_array", WithMember(Detail({kGood, kGood2}), "crawlsites", "QQ"), {"1", "2"}},
        TMalformedCase{
            "crawlsite_without_site",
            WithMember(Detail({kGood}), "crawlsites", QJsonArray{QJsonObject{{"maxEpisode", "3"}}}),
            {"1"}},
        TMalformedCase{"progress_without_date",
                       Detail({kGood}, {}, QJsonArray{QJsonObject{{"episode", "1"}, {"site", "YOUKU"}}}),
                       {"1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- viewing progress ------------------------------------------------------------

struct TProgressCase {
  // Name of the case, also used as the gtest name suffix.
  const char* name;
  QJsonArray progress;
  // Site expected from GetLastPlaySite.
  QString lastSite;
  // Keys expected to be marked played, in key order.
  QStringList played;
};
void PrintTo(const TProgressCase& c, std::ostream* os) { *os << c.name; }

class EpisodeProgressTest : public EpisodeManagerTest, public ::testing::WithParamInterface<TProgressCase> {};

// Four BILIBILI episodes with the case's progress list. Played keys are collected in order "1" to
// "4", so the comparison does not depend on progress order.
TEST_P(EpisodeProgressTest, LatestDateGivesTheSiteAndEpisodesAreMarked) {
  const QJsonArray entries{Entry("10007", "1", "BILIBILI"), Entry("10007", "2", "BILIBILI"),
                           Entry("10007", "3", "BILIBILI"), Entry("10007", "4", "BILIBILI")};
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10007/recentUpdate"),
                                       Body(Detail(entries, Sites({"BILIBILI"}), GetParam().progress))));
  auto mgr = Make(QStringLiteral("10007"));
  Run(*mgr);
  EXPECT_EQ(mgr->GetLastPlaySite(), GetParam().lastSite);
  QStringList played;
  for (const char* k : {"1", "2", "3", "4"})
    if (mgr->GetEpPlayed(QString::fromLatin1(k))) played << QString::fromLatin1(k);
  EXPECT_EQ(played, GetParam().played);
}

// Leaving `site` null omits the member, which the carry-over cases need.
QJsonObject Progress(const char* episode, const char* date, const char* site = nullptr) {
  QJsonObject o{{"episode", episode}, {"dateCreated", date}};
  if (site) o.insert("site", site);
  return o;
}

// may_then_june and june_then_may both yield QQ, so the latest date wins whatever the order. With
// equal dates the first, LETV, stays. An unknown episode marks nothing but still sets the site.
INSTANTIATE_TEST_SUITE_P(
    Replies, EpisodeProgressTest,
    ::testing::Values(
        TProgressCase{
            "may_then_june",
            {Progress("1", "2026-05-03 10:00:00", "SOHU"), Progress("3", "2026-06-01 09:00:00", "QQ")},
            "QQ",
            {"1", "3"}},
        TProgressCase{
            "june_then_may",
            {Progress("3", "2026-06-01 09:00:00", "QQ"), Progress("1", "2026-05-03 10:00:00", "SOHU")},
            "QQ",
            {"1", "3"}},
        // Without "site" an entry takes the site of the one before it.
        TProgressCase{"site_carried_over",
                      {Progress("2", "2026-01-01 00:00:00", "SOHU"), Progress("4", "2026-02-01 00:00:00")},
                      "SOHU",
                      {"2", "4"}},
        TProgressCase{"first_without_site", {Progress("2", "2026-01-01 00:00:00")}, "", {"2"}},
        // Equal dates: the first one stays.
        TProgressCase{
            "same_date",
            {Progress("1", "2026-03-01 08:00:00", "LETV"), Progress("2", "2026-03-01 08:00:00", "QQ")},
            "LETV",
            {"1", "2"}},
        TProgressCase{"unknown_episode", {Progress("77", "2026-03-01 08:00:00", "QQ")}, "QQ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reports episode "3" of 10007 on BILIBILI through the watch-progress request and waits for it. A
// fresh manager's detail reply then carries that progress back.
TEST_F(EpisodeManagerTest, ProgressReportedThroughTheServiceMarksTheEpisode) {
  // The client's own watch-progress request, then a fresh manager.
  auto report = std::make_shared<TWatchProgress>(nullptr, kUser, QStringLiteral("3"), QStringLiteral("0"),
                                                 QStringLiteral("0"), QStringLiteral("10007"),
                                                 QStringLiteral("BILIBILI"));
  TQueryThread::Run(TExecutable::Create(report, nullptr), false);
  ASSERT_TRUE(test::WaitForThreadsGone(20000));
  auto mgr = Make(QStringLiteral("10007"));
  Run(*mgr);
  EXPECT_TRUE(mgr->GetEpPlayed(QStringLiteral("3")));
  EXPECT_FALSE(mgr->GetEpPlayed(QStringLiteral("4")));
  EXPECT_EQ(mgr->GetLastPlaySite(), QStringLiteral("BILIBILI"));
}

// ---- the all-episodes reply ---------------------------------------------------------

TEST_F(EpisodeManagerTest, AllEpisodesKeysAreSortedAndNeverDoubled) {
  // Episode "2" arrives twice and one element has no episode. "7" with minepisode "1" gets a
  // composite key; "8" with both values "0" stays plain.
  ASSERT_TRUE(Service()->InjectFailure(
      QStringLiteral("/play/listEpisode/"),
      test::BodyReply(
          R"({"code":1,"message":"","result":[{"episode":"10"},{"episode":"2"},{"episode":"1"},)"
          R"({"episode":"2"},{"title":"no episode"},{"episode":"7","minepisode":"1","duration":"0"},)"
          R"({"episode":"8","minepisode":"0","duration":"0"}]})")));
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/10001/recentUpdate"),
                                       Body(QJsonObject{{"code", 0}, {"message", ""}})));
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  QStringList keys;
  // The loop runs to GetEpCount inclusive, so the expected list ends with the empty string past
  // the last key.
  for (int i = 0; i <= mgr->GetEpCount(); ++i) keys << mgr->GetEpByIdx(i);
  EXPECT_EQ(keys, (QStringList{"1", "2", "8", "10", "7000100000", ""}));
  // "2" is listed but has no entries, because the detail reply was refused.
  EXPECT_FALSE(mgr->HasEpisode(QStringLiteral("2")));  // known, but no entries

  // A second arrival after a restart (the real list, 1 to 128) adds no copies.
  mgr->Update();
  ASSERT_TRUE(test::WaitForThreadsGone(20000));
  EXPECT_EQ(mgr->GetEpCount(), 129);
  EXPECT_EQ(mgr->FindEp(QStringLiteral("10")), 9);
}

struct TAllEpCase {
  const char* name;
  QByteArray body;
  int keys;
};
void PrintTo(const TAllEpCase& c, std::ostream* os) { *os << c.name; }

// No service fixture: HandleAllEp is fed the body directly, with no request made.
class EpisodeAllEpTest : public ::testing::TestWithParam<TAllEpCase> {};

TEST_P(EpisodeAllEpTest, BadRepliesAddWhatCameBeforeTheFault) {
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("R");
  auto mgr = TEpisodeMgr::Create(res, [] { return kUser; });
  mgr->HandleAllEp(QString::fromUtf8(GetParam().body));
  EXPECT_EQ(mgr->GetEpCount(), GetParam().keys);
  // Handling the all-episodes reply by itself never moves the state out of esCreated.
  EXPECT_EQ(mgr->GetState(), esCreated);
}

// A non-object element stops reading, so "3" after "2" is lost. A numeric episode still yields one
// key. A refusal or a missing message adds none.
INSTANTIATE_TEST_SUITE_P(
    Replies, EpisodeAllEpTest,
    ::testing::Values(
        TAllEpCase{"empty", "", 0}, TAllEpCase{"not_json", "<html>", 0},
        TAllEpCase{"refused", R"({"code":0,"message":"","result":[{"episode":"1"}]})", 0},
        TAllEpCase{"no_message", R"({"code":1,"result":[{"episode":"1"}]})", 0},
        TAllEpCase{"result_not_array", R"({"code":1,"message":"","result":{"episode":"1"}})", 0},
        TAllEpCase{"element_not_object",
                   R"({"code":1,"message":"","result":[{"episode":"1"},"2",{"episode":"3"}]})", 1},
        TAllEpCase{"number_episode", R"({"code":1,"message":"","result":[{"episode":12}]})", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- titles -------------------------------------------------------------------------

struct TScoreCase {
  QString title;
  int score;
};

// 48 and 200 characters both score 100, so the score is capped there. Digit-only titles of three
// characters score 0.
TEST(EpisodeTitleScore, DigitAndLengthParts) {
  const TScoreCase cases[] = {
      {"", 0},
      {"123", 0},                        // all digits, three characters
      {"1/2/3", 2},                      // all digits and slashes: the length part only
      {"第5集", 34},                     // 50 - 50 div 3, length part 0
      {"第一集", 50},                    // no digits
      {"abcdefghijkl", 75},              // twelve characters: 25
      {QString(24, QChar(0x5267)), 96},  // 46
      {QString(48, QChar(0x5267)), 100},
      {QString(200, QChar(0x5267)), 100},
      {"2026-05-01", 27},  // 50 - 50*8 div 10 = 10, length part 16.7 rounds to 17
  };
  for (const TScoreCase& c : cases) EXPECT_EQ(TitleScore(c.title), c.score) << c.title.toStdString();
}

// For "1", the title "第一集" (50) beats "第1集" (34) and "1" (0). For "2", two titles with equal
// scores keep the first. Where the best score is 0, as for "33" or an empty title, GetEPTitle
// returns empty.
TEST_F(EpisodeManagerTest, TheBestTitleWinsAndTiesGoToTheFirst) {
  ASSERT_TRUE(Service()->InjectFailure(
      QStringLiteral("/10001/recentUpdate"),
      Body(Detail({Entry("10001", "1", "A", "1"), Entry("10001", "1", "B", "第1集"),
                   Entry("10001", "1", "C", "第一集"), Entry("10001", "2", "A", "甲乙丙"),
                   Entry("10001", "2", "B", "丁戊己"), Entry("10001", "3", "A", "33"),
                   Entry("10001", "4", "A", "")}))));
  auto mgr = Make(QStringLiteral("10001"));
  Run(*mgr);
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("1")), QStringLiteral("第一集"));
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("2")), QStringLiteral("甲乙丙"));
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("3")), QString());
  EXPECT_EQ(mgr->GetEPTitle(QStringLiteral("4")), QString());
}

}  // namespace
}  // namespace zefo
