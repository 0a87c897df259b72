// The service failing under a running user, one fault at a time, with the
// real client on Xvfb. Each row says what the user sees while the fault
// lasts and what holds afterwards; after every row the panel has answered a
// probe within a second throughout, the follow list and cache.db hold the
// user's nine shows, and the client has recovered on its own.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "ClientFixture.h"

using namespace zefo;
using test::TClientProbe;

namespace {

class FaultTableTest : public test::ClientOnDesktopTest {
 protected:
  // The user's shows: the starter list and one more, so a list from
  // anywhere else would show.
  void SetUpUser() {
    QProcess& first = StartClient();
    QJsonObject state;
    ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
      state = s;
      return FollowIds(s).size() == 8;
    }));
    user = state["userId"].toString();
    follows = FollowIds(state) << QStringLiteral("10007");
    follows.sort();
    ASSERT_TRUE(service.SetFollows(user, follows));
    Quit(first);
    // Once through with the service's nine, so the cache holds them.
    QProcess& second = StartClient();
    ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return Sorted(FollowIds(s)) == follows; }));
    ASSERT_TRUE(WaitFor([&] { return PushConnections() > 0; }));
    Quit(second);
    ASSERT_EQ(CachedFollows(user), follows);
  }

  // The service has taken a follow-list request and given it the fault
  // (it records a request as it starts the reply).
  bool FollowListAsked() {
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QStringLiteral("/resource")) return true;
    return false;
  }
  int PushConnections() {
    return service.PushStatus()["users"].toObject()[user].toObject()["connections"].toInt();
  }
  // The probe answers within a second, again and again for ms.
  static void StaysResponsive(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QElapsedTimer probe;
      probe.start();
      ASSERT_TRUE(TClientProbe::Ask(QStringLiteral("test-state"), 1000).has_value()) << "no answer";
      EXPECT_LT(probe.elapsed(), 1000);
      QThread::msleep(200);
    }
  }
  // What holds after every row: the nine shows on screen and in the cache,
  // the push connection up.
  void Recovered() {
    EXPECT_TRUE(WaitState([&](const QJsonObject& s) { return Sorted(FollowIds(s)) == follows; }, 60000));
    EXPECT_TRUE(WaitFor([&] { return PushConnections() > 0; }, 60000))
        << "the push connection did not come back";
  }
  void Quit(QProcess& client) {
    ASSERT_TRUE(TClientProbe::Ask(kMsgQuit).has_value());
    ASSERT_TRUE(client.waitForFinished(15000));
    EXPECT_EQ(client.exitCode(), 0);
  }

  QString user;
  QStringList follows;
};

TEST_F(FaultTableTest, TheServiceFailingNeverLosesTheListNorFreezesThePanel) {
  ASSERT_NO_FATAL_FAILURE(SetUpUser());

  // Faults of the follow-list request while the client starts: the cached
  // list shows at once and stays; the request is asked again every few
  // seconds until it works. Each fault lasts until the test has seen the
  // cached list and the service has failed the request at least once, so
  // what shows can only be the cache, however slowly the client starts;
  // then the fault ends and the next request is answered.
  const struct {
    const char* name;
    test::TFailure fault;
    const char* sees;
    const char* holds;
  } replies[] = {
      {"500s", test::StatusReply(500, -1), "the cached list", "the service's list once it answers"},
      {"non-JSON bodies", test::Fault(QStringLiteral("malformed"), -1), "the cached list",
       "the reply that cannot be read changes nothing; the next one is taken"},
      {"truncated bodies", test::Fault(QStringLiteral("truncated"), -1), "the cached list",
       "a cut-off reply fails and is asked again"},
      {"dropped connections", test::Fault(QStringLiteral("close"), -1), "the cached list",
       "a connection closed without a reply fails and is asked again"},
      // Half a reply, then silence: the client gives up after its 30-second
      // stall limit and asks again.
      {"a time-out", test::Stalled(40000, -1), "the cached list, for half a minute",
       "the stalled request is given up and asked again"},
  };
  for (const auto& row : replies) {
    SCOPED_TRACE(std::string(row.name) + ": sees " + row.sees + "; afterwards " + row.holds);
    ASSERT_TRUE(service.ClearRequests());
    ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), row.fault));
    QProcess& client = StartClient();
    ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return Sorted(FollowIds(s)) == follows; }, 60000))
        << "the cached list did not show";
    ASSERT_TRUE(WaitFor([&] { return FollowListAsked(); }, 60000)) << "the follow list was never asked for";
    StaysResponsive(2000);
    EXPECT_EQ(Sorted(FollowIds(TClientProbe::State())), follows) << "a failed reply changed the list";
    Shot(QString::fromUtf8(row.name));
    // The fault ends: the next request is answered normally.
    ASSERT_TRUE(service.InjectFailure(QStringLiteral("/resource"), test::Delayed(0, 1)));
    Recovered();
    EXPECT_EQ(CachedFollows(user), follows);
    Quit(client);
  }

  // The push connection dropped by the server: the list stays; the client
  // reconnects on its own and the next pushed episode arrives.
  {
    SCOPED_TRACE("a dropped push connection");
    QProcess& client = StartClient();
    Recovered();
    service.Control("POST", "/push/drop", QJsonObject{{"user", user}});
    EXPECT_TRUE(WaitFor([&] { return PushConnections() == 0; }, 5000));
    StaysResponsive(1000);
    Recovered();
    const int before = Unread(TClientProbe::State(), follows.first());
    ASSERT_FALSE(service.AddNews(follows.first()).isEmpty());
    EXPECT_TRUE(WaitState([&](const QJsonObject& s) { return Unread(s, follows.first()) == before + 1; }))
        << "a push after the reconnection did not arrive";
    Quit(client);
  }

  // A push server whose certificate the client does not trust (another
  // service's authority): the list comes over HTTP, the client never logs
  // in over that connection; with the right authority it connects.
  {
    SCOPED_TRACE("a push server with a wrong certificate");
    test::RefService other;
    ASSERT_TRUE(other.Ok());
    QProcessEnvironment wrong;
    wrong.insert(QStringLiteral("ZEFO_PUSH_CA_FILE"), other.CaFile());
    QProcess& client = StartClient(wrong);
    EXPECT_TRUE(WaitState([&](const QJsonObject& s) { return Sorted(FollowIds(s)) == follows; }));
    StaysResponsive(5000);
    EXPECT_EQ(PushConnections(), 0) << "the client logged in to a server it cannot trust";
    Shot(QStringLiteral("wrong certificate"));
    Quit(client);
    QProcess& again = StartClient();
    Recovered();
    Quit(again);
  }

  // The service stopped: the panel waits for the version reply (its
  // loading text) and answers; once the service is back it shows the list
  // and connects, without the user doing anything.
  {
    SCOPED_TRACE("the service stopped and restarted");
    service.Stop();
    QProcess& client = StartClient();
    StaysResponsive(4000);
    Shot(QStringLiteral("service stopped"));
    ASSERT_TRUE(service.Restart());
    Recovered();
    EXPECT_EQ(CachedFollows(user), follows);
    Quit(client);
  }
}

}  // namespace
