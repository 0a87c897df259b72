// The push state machine against a real router reply over HTTP and a TLS
// push server on loopback: address query, delivery by kind, reconnects,
// closing and changes of user. Delays are scaled down; nothing sleeps
// through a real delay. Then the same connection against the reference
// service: its router answers the signed address query, its TLS push server
// (with its own CA) carries the messages, and its control interface
// pushes, drops and echoes.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTcpServer>

#include "LogCapture.h"
#include "PushTestServer.h"
#include "ServiceFixture.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "data/PushFollowList.h"
#include "data/T_ResourceManager.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"
#include "net/push/PushConnection.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

using test::PumpFor;
using test::PushTestCa;
using test::PushTestRouter;
using test::PushTestServer;
using test::WaitFor;

// The real delays are therefore 3 s to reconnect, 5 s before an address retry and 30 s for the
// length wait.
constexpr double kScale = 0.01;  // reconnect 30 ms, address retry 50 ms, length wait 300 ms

// Stores each text handed over, so tests can check which holder got which message.
class RecordingHandler : public IHandleData {
 public:
  void HandleData(const QString& data) override { texts << data; }
  QStringList texts;
};

// Refuses every download, so the follow list starts none while tests merge items into it.
class NoDownloads : public IDownloader {
 public:
  bool StartDownload(const IDownloadRequestPtr&, const IDownloadCallBackPtr&) override { return false; }
};

// The router is a loopback HTTP server whose reply names the TLS push server's port. The
// connection reads the user through a lambda each time it needs one, so a test can change FUser
// between a StopPush and the next Start.
class PushConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The connection hands work to the main thread through Synchronize. It is re-armed for every
    // test because QuittingEndsAPushReadInFlightAtOnce shuts workers down.
    InitSynchronize();
    SetDelayScaleForTesting(kScale);
    qunsetenv("ZEFO_PUSH_INSECURE");
    qputenv("ZEFO_PUSH_CA_FILE", FCa.WriteCaFile(test::MakeTempDir()).toUtf8());
    ASSERT_TRUE(FServer.Start(FCa.Issue(QStringLiteral("127.0.0.1"))));
    ASSERT_TRUE(FRouter.Ok());
    qputenv("ZEFO_ROUTER_URL", FRouter.Url().toUtf8());
    // The reply is built on each query, so it names whatever port the server listens on at that
    // moment.
    FRouter.reply = [this] { return PushTestRouter::AddressReply(FServer.Port()); };
    FFollowList = TResourceManager::Create(std::make_shared<NoDownloads>());
    FConnection = std::make_unique<TPushConnection>(
        [this] { return FUser; },
        TPushTargets{FRecommend, FWish, std::make_shared<TPushFollowList>(FFollowList)});
  }
  void TearDown() override {
    // The connection goes first. All query threads must then end before the server stops, so no
    // worker is left reading from a server that is gone.
    FConnection.reset();
    // Every worker of the test ends before the server and router go.
    EXPECT_TRUE(WaitFor([] { return TQueryThread::LiveCount() == 0; }));
    FServer.Stop();
    SetDelayScaleForTesting(1.0);
  }

  // Started and logged in; the first cycle waits for a message.
  void StartConnected() {
    FConnection->Start();
    // The connection must be live and must have sent its first keep-alive, so the login is done
    // and a cycle is reading.
    ASSERT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 1 && FServer.KeepAlives(0) >= 1; }));
  }
  // Keeps the main thread busy for many reconnect and retry periods.
  static void PumpSeveralRetryPeriods() { PumpFor(20 * DelayMs(TDelay::PushAddressRetry)); }

  QString FUser = QStringLiteral("user1");
  PushTestCa FCa{QStringLiteral("Zefo test CA")};
  PushTestServer FServer;
  PushTestRouter FRouter;
  std::shared_ptr<RecordingHandler> FRecommend = std::make_shared<RecordingHandler>();
  std::shared_ptr<RecordingHandler> FWish = std::make_shared<RecordingHandler>();
  std::shared_ptr<TResourceManager> FFollowList;
  std::unique_ptr<TPushConnection> FConnection;
};

// A kind that is neither recommend nor wish goes to the follow list, which is why rid 42 shows up
// there.
const QByteArray kRecommend = R"({"code":1,"message":"recommendlist","result":[{"rid":"r1"}]})";
const QByteArray kWish = R"({"code":1,"message":"WishList","result":[]})";
const QByteArray kUpdate =
    R"({"code":1,"message":"ResourceUpdate","result":[{"rid":"42","resName":"仙剑","updateTime":"2026-12-12 20:00:00","placard":"","updateCount":3}]})";

// Users() lists the user named in each router query. A repeated Start for the same user makes no
// second query and no second connection during twenty retry periods.
TEST_F(PushConnectionTest, AsksTheRouterInTheUsersNameAndConnects) {
  StartConnected();
  EXPECT_TRUE(FConnection->IpInited());
  EXPECT_EQ(FConnection->Ip(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(FConnection->Port(), FServer.Port());
  EXPECT_EQ(FRouter.Users(), QStringList{QStringLiteral("user1")});
  EXPECT_EQ(FServer.LoginLine(0), QByteArray("user1\r\n"));
  // A second start for the same user changes nothing.
  FConnection->Start();
  PumpSeveralRetryPeriods();
  EXPECT_EQ(FRouter.Requests(), 1);
  EXPECT_EQ(FServer.Connections(), 1);
}

// Of the seven frames, three are delivered. Code 0, a missing code, non-JSON and a missing message
// are dropped. The update is sent last, so once item 42 exists the frames before it have been
// handled too.
TEST_F(PushConnectionTest, MessagesReachTheirHoldersByKind) {
  StartConnected();
  ASSERT_TRUE(
      FServer.Send({PushTestServer::Frame(kRecommend), PushTestServer::Frame(kWish),
                    PushTestServer::Frame(R"({"code":0,"message":"WishList"})"),
                    PushTestServer::Frame(R"({"message":"WishList"})"), PushTestServer::Frame("not json"),
                    PushTestServer::Frame(R"({"code":1})"), PushTestServer::Frame(kUpdate)}));
  ASSERT_TRUE(WaitFor([&] { return FFollowList->HasItem(QStringLiteral("42")); }));
  EXPECT_EQ(FRecommend->texts, QStringList{QString::fromUtf8(kRecommend)});
  EXPECT_EQ(FWish->texts, QStringList{QString::fromUtf8(kWish)});
  // The follow list keeps the fields of the pushed entry, including the non-ASCII name.
  EXPECT_EQ(FFollowList->GetItem(QStringLiteral("42"))->GetResName(), QStringLiteral("仙剑"));
  EXPECT_EQ(FFollowList->GetItem(QStringLiteral("42"))->GetUpdateCount(), 3);
  // Dropped messages left the connection as it was.
  EXPECT_EQ(FServer.Connections(), 1);
  EXPECT_EQ(FServer.LiveConnections(), 1);
}

TEST_F(PushConnectionTest, RouterFailuresAreRetriedUntilAnAddressArrives) {
  int answered = 0;
  // The first reply fails on its code and the second is not JSON. Both are retried, so the address
  // arrives with the third query and Requests() is exactly 3.
  FRouter.reply = [&] {
    ++answered;
    if (answered == 1) return QByteArray(R"({"code":0,"message":"busy"})");
    if (answered == 2) return QByteArray("<html>");
    return PushTestRouter::AddressReply(FServer.Port());
  };
  StartConnected();
  EXPECT_EQ(FRouter.Requests(), 3);
}

TEST_F(PushConnectionTest, UnreachableRouterIsRetried) {
  // Router HTTP errors are retried like bad replies. Once the status is 200 again, the next retry
  // connects.
  FRouter.status = 500;
  FConnection->Start();
  ASSERT_TRUE(WaitFor([&] { return FRouter.Requests() >= 3; }));
  FRouter.status = 200;
  ASSERT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 1; }));
}

TEST_F(PushConnectionTest, ServerRestartIsSurvivedByReconnecting) {
  test::LogCapture log;
  StartConnected();
  const int port = FServer.Port();
  // The restart breaks the live connection. The connection logs the disconnect, asks the router
  // again and reconnects, and a message sent over the new connection still reaches its holder.
  FServer.Stop();
  ASSERT_TRUE(FServer.Start(FCa.Issue(QStringLiteral("127.0.0.1")), port));
  ASSERT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 1; }));
  EXPECT_GE(FRouter.Requests(), 2);  // a new address query after the break
  EXPECT_TRUE(log.Contains(QStringLiteral("TMainForm.OnSocketDisconnected")));
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kWish)));
  EXPECT_TRUE(WaitFor([&] { return FWish->texts.size() == 1; }));
}

TEST_F(PushConnectionTest, WrongCertificateIsRefusedAndStartsOver) {
  FServer.Stop();
  ASSERT_TRUE(FServer.Start(PushTestCa::SelfSigned(QStringLiteral("127.0.0.1"))));
  FConnection->Start();
  // A refused handshake does not just retry the same address: each failure leads to a new router
  // query. So at least two failures and at least two queries show the whole loop ran more than
  // once.
  ASSERT_TRUE(WaitFor([&] { return FServer.HandshakeFailures() >= 2 && FRouter.Requests() >= 2; }));
  EXPECT_EQ(FServer.Connections(), 0);
}

TEST_F(PushConnectionTest, ClosingWhileConnectedMakesNoNewAddressQuery) {
  StartConnected();
  // After Close, even a dropped connection must not lead to a new query or reconnect. Only the
  // first query and the first connection are counted.
  FConnection->Close();
  FServer.DropAll();  // the connection's last cycle may even fail now
  PumpSeveralRetryPeriods();
  EXPECT_EQ(FRouter.Requests(), 1);
  EXPECT_EQ(FServer.Connections(), 1);
  EXPECT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 0 && TQueryThread::LiveCount() == 0; }));
}

TEST_F(PushConnectionTest, UserSwitchLeavesExactlyOneConnection) {
  StartConnected();
  // StopPush forgets the address, so the new Start for user2 asks the router again in user2's
  // name. The user1 connection must end, leaving one live connection out of two made.
  FConnection->StopPush();
  EXPECT_FALSE(FConnection->IpInited());
  FUser = QStringLiteral("user2");
  FConnection->Start();
  ASSERT_TRUE(WaitFor([&] { return FServer.Connections() == 2 && FServer.LiveConnections() == 1; }));
  PumpSeveralRetryPeriods();
  EXPECT_EQ(FServer.Connections(), 2);
  EXPECT_EQ(FServer.LiveConnections(), 1);
  EXPECT_EQ(FServer.LoginLine(1), QByteArray("user2\r\n"));
  EXPECT_EQ(FRouter.Users(), (QStringList{QStringLiteral("user1"), QStringLiteral("user2")}));
}

TEST_F(PushConnectionTest, AStoppedConnectionThatFailsStartsNoSecondOne) {
  test::LogCapture log;
  // A push server that takes the connection but never answers the
  // handshake: the connection is stuck in its first cycle...
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // OnIp is called directly, so the router is not asked. Requests() == 1 below therefore comes
  // from user2's Start alone.
  FConnection->OnIp(QStringLiteral("127.0.0.1"), silent.serverPort());
  ASSERT_TRUE(WaitFor([&] { return silent.hasPendingConnections(); }));
  // ...and is stopped, so that cycle ends with a failure; the next user
  // starts at once.
  FConnection->StopPush();
  FUser = QStringLiteral("user2");
  FConnection->Start();
  ASSERT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 1; }));
  PumpSeveralRetryPeriods();
  // The stopped connection's failed cycle is logged as such and not treated as a disconnect, so it
  // starts no reconnect of its own.
  EXPECT_TRUE(log.Contains(QStringLiteral("a stopped connection ended")));
  EXPECT_FALSE(log.Contains(QStringLiteral("TMainForm.OnSocketDisconnected")));
  EXPECT_EQ(FRouter.Requests(), 1);
  EXPECT_EQ(FServer.Connections(), 1);
  EXPECT_EQ(FServer.LiveConnections(), 1);
}

TEST_F(PushConnectionTest, MessageOfAStoppedConnectionIsNotDelivered) {
  StartConnected();
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kWish)));
  // The worker has the message, but the connection stops before the main thread runs the
  // hand-over. The stale delivery is discarded, so the wish holder never sees it.
  FConnection->StopPush();  // before the main thread took the message
  PumpSeveralRetryPeriods();
  EXPECT_TRUE(FWish->texts.isEmpty());
}

TEST_F(PushConnectionTest, QuittingEndsAPushReadInFlightAtOnce) {
  SetDelayScaleForTesting(1.0);  // the read would wait 30 s per length byte
  StartConnected();
  ASSERT_EQ(TQueryThread::LiveCount(), 1);
  // At the real scale the read sits in a 30 s length wait. ShutdownAll must end it within 3 s and
  // leave no query thread and no socket thread.
  EXPECT_TRUE(TWorkerRegistry::ShutdownAll(3000));
  EXPECT_EQ(TQueryThread::LiveCount(), 0);
  EXPECT_FALSE(FConnection->HasSocketThread());
  // Puts the registry and the hand-over back so that TearDown and later tests run against a
  // working state.
  TWorkerRegistry::ResetShutdownForTesting();
  InitSynchronize();
}

// Runs the same connection against the reference service. Its router and push server come from the
// service fixture, and per-user state is read from its control interface.
class PushRefServiceTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    SetDelayScaleForTesting(0.01);
    FFollowList = TResourceManager::Create(std::make_shared<NoDownloads>());
    FConnection = std::make_unique<TPushConnection>(
        [this] { return FUser; },
        TPushTargets{FRecommend, FWish, std::make_shared<TPushFollowList>(FFollowList)});
  }
  void TearDown() override {
    FConnection.reset();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  // Reads users.<user> from /push/status. A user the service does not list gives an empty object,
  // so Connections and KeepAlives read 0.
  QJsonObject UserStatus(const QString& user) {
    return Service()
        ->Control("GET", "/push/status")
        .toObject()
        .value("users")
        .toObject()
        .value(user)
        .toObject();
  }
  int Connections(const QString& user) { return UserStatus(user).value("connections").toInt(); }
  int KeepAlives(const QString& user) { return UserStatus(user).value("keepAlives").toInt(); }
  bool WaitConnected(const QString& user) {
    // Waits up to 15 s, longer than the default, for exactly one connection of this user.
    return WaitFor([&] { return Connections(user) == 1; }, 15000);
  }
  // Asks the service to drop this user's connection; returns the reply's ok flag.
  bool Drop(const QString& user) {
    return Service()->Control("POST", "/push/drop", {{"user", user}}).toObject().value("ok").toBool();
  }
  // Sets how the service echoes keep-alives; returns the reply's ok flag.
  bool Echo(const QString& mode) {
    return Service()->Control("POST", "/push/echo", {{"mode", mode}}).toObject().value("ok").toBool();
  }

  QString FUser = QStringLiteral("pushuser1");
  std::shared_ptr<RecordingHandler> FRecommend = std::make_shared<RecordingHandler>();
  std::shared_ptr<RecordingHandler> FWish = std::make_shared<RecordingHandler>();
  std::shared_ptr<TResourceManager> FFollowList;
  std::unique_ptr<TPushConnection> FConnection;
};

const QByteArray kServiceRecommend = R"({"code":1,"message":"recommendlist","result":[]})";
const QByteArray kServiceWish = R"({"code":1,"message":"WishList","result":[]})";
const QByteArray kServiceUpdate =
    R"({"code":1,"message":"ResourceUpdate","result":[{"rid":"77","resName":"琅琊榜","updateTime":"2026-12-12 20:00:00","placard":"","updateCount":1}]})";

TEST_F(PushRefServiceTest, SignedAddressQueryThenMessagesByKind) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  ASSERT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);
  // The service checks the signed query and records its verdict, which must be "ok".
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).first().verdict, QStringLiteral("ok"));
  ASSERT_TRUE(Service()->Push(FUser, kServiceRecommend));
  ASSERT_TRUE(Service()->Push(FUser, kServiceWish));
  ASSERT_TRUE(Service()->Push(FUser, kServiceUpdate));
  ASSERT_TRUE(WaitFor([&] { return FFollowList->HasItem(QStringLiteral("77")); }));
  EXPECT_EQ(FRecommend->texts, QStringList{QString::fromUtf8(kServiceRecommend)});
  EXPECT_EQ(FWish->texts, QStringList{QString::fromUtf8(kServiceWish)});
}

TEST_F(PushRefServiceTest, EchoedKeepAlivesAreDroppedAndTheConnectionStays) {
  // In this mode the service answers keep-alives with lone echoes. The client must drop them, not
  // take them as frame bytes, or the connection would fail and a second query would appear.
  ASSERT_TRUE(Echo(QStringLiteral("alternate")));
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // Several silent cycles (the length wait is scaled down), each answered
  // by an echo the client drops.
  ASSERT_TRUE(WaitFor([&] { return KeepAlives(FUser) >= 4; }, 15000));
  ASSERT_TRUE(Service()->Push(FUser, kServiceWish));
  ASSERT_TRUE(WaitFor([&] { return FWish->texts.size() == 1; }));
  EXPECT_EQ(FWish->texts.first(), QString::fromUtf8(kServiceWish));
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);  // never reconnected
}

struct TRawCase {
  const char* name;
  QByteArray bytes;
  bool reconnects;
};
void PrintTo(const TRawCase& c, std::ostream* os) { *os << c.name; }

class PushRefServiceFrameTest : public PushRefServiceTest, public ::testing::WithParamInterface<TRawCase> {};

TEST_P(PushRefServiceFrameTest, BadFramesReconnectGoodOnesDoNot) {
  // A frame of a megabyte can take longer than the shortened payload wait
  // between two of its reads on a loaded machine: it gets the real one.
  if (GetParam().bytes.size() > 0x10000) SetDelayScaleForTesting(1.0);
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // The raw bytes go out as they are. Bad ones must end the connection, which is then started over
  // with a second query.
  ASSERT_TRUE(Service()->PushRaw(FUser, GetParam().bytes));
  if (GetParam().reconnects) {
    ASSERT_TRUE(WaitFor([&] { return RequestsTo(QStringLiteral("/service/ip")).size() == 2; }, 15000));
    ASSERT_TRUE(WaitConnected(FUser));
  }
  // The connection (the first, or the new one) still carries messages.
  ASSERT_TRUE(Service()->Push(FUser, kServiceWish));
  ASSERT_TRUE(WaitFor([&] { return !FWish->texts.isEmpty(); }, 15000));
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), GetParam().reconnects ? 2 : 1);
}

// Builds a payload of exactly 0xFFFF0 bytes, padded like PayloadOf. 0xFFFF0 is the bound:
// LogsTheLengthAndTheBoundInHex shows push::kMaxPayload + 1 as 000FFFF1.
QByteArray BoundPayload() {
  QByteArray payload = R"({"code":1,"message":"m","pad":")";
  payload += QByteArray(0xFFFF0 - payload.size() - 2, 'a');
  return payload + R"("})";
}

// 1048561 is 0xFFFF1, one byte above BoundPayload. That case and the zero length must reconnect. A
// frame at the bound and a frame that is not JSON keep the connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushRefServiceFrameTest,
    ::testing::Values(TRawCase{"LengthAboveTheBound", test::PushTestServer::Length(1048561), true},
                      TRawCase{"ZeroLength", test::PushTestServer::Length(0), true},
                      TRawCase{"LengthAtTheBound", test::PushTestServer::Frame(BoundPayload()), false},
                      TRawCase{"NotJson", test::PushTestServer::Frame("not json"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushRefServiceTest, DroppedConnectionIsStartedOverWithANewAddressQuery) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  ASSERT_TRUE(Drop(FUser));
  // Dropping the connection from the service side makes the client ask the router again; that is
  // the second query.
  ASSERT_TRUE(WaitFor([&] { return RequestsTo(QStringLiteral("/service/ip")).size() == 2; }, 15000));
  ASSERT_TRUE(WaitConnected(FUser));
}

TEST_F(PushRefServiceTest, UserSwitchLeavesOneConnectionForTheNewUser) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  FConnection->StopPush();
  FUser = QStringLiteral("pushuser2");
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(QStringLiteral("pushuser2")));
  ASSERT_TRUE(WaitFor([&] { return Connections(QStringLiteral("pushuser1")) == 0; }));
  // 20 reconnect periods of 30 ms at scale 0.01 is 600 ms, enough for a wrongful reconnect of
  // either user to show.
  test::PumpFor(20 * DelayMs(TDelay::PushReconnect));
  EXPECT_EQ(Connections(QStringLiteral("pushuser2")), 1);
  EXPECT_EQ(Connections(QStringLiteral("pushuser1")), 0);
}

TEST_F(PushRefServiceTest, ClosingMakesNoNewAddressQuery) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // After Close, a drop by the service must not start a second query.
  FConnection->Close();
  ASSERT_TRUE(Drop(FUser));
  test::PumpFor(20 * DelayMs(TDelay::PushReconnect));
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);
}

}  // namespace
}  // namespace zefo
