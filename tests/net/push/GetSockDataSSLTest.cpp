// The push getter against a TLS push server on loopback: login line,
// keep-alives, framing over real TLS records, bounds, certificates.

#include <gtest/gtest.h>

#include <QThread>
#include <future>

#include "LogCapture.h"
#include "PushTestServer.h"
#include "TestEnv.h"
#include "WaitFor.h"
#include "net/push/GetSockDataSSL.h"
#include "net/push/PushProtocol.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

using test::PushTestCa;
using test::PushTestServer;
using test::WaitFor;

// The outcome of one Get call. The code starts at -2 so that a cycle Finish gave up on (it returns
// a default TCycle) differs from both the 1 and the -1 the tests expect.
struct TCycle {
  int code = -2;
  QString text;
};

// The payload is 31 bytes, so its frame is 35 bytes: a 4-byte length followed by the payload.
const QByteArray kMsg31 = R"({"code":1,"message":"WishList"})";
const QByteArray kMsgB = R"({"code":1,"message":"x y"})";

// Each test gets its own CA and a TLS push server on loopback with a certificate from that CA for
// 127.0.0.1. The CA file is named through ZEFO_PUSH_CA_FILE, and insecure mode is unset, so
// certificates are checked.
class PushSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests shorten delays with this scale; it is put back to 1.0 here and in TearDown so a
    // shortened delay never carries over into the next test.
    SetDelayScaleForTesting(1.0);
    qunsetenv("ZEFO_PUSH_INSECURE");
    qputenv("ZEFO_PUSH_CA_FILE", FCa.WriteCaFile(test::MakeTempDir()).toUtf8());
    ASSERT_TRUE(FServer.Start(FCa.Issue(QStringLiteral("127.0.0.1"))));
  }
  void TearDown() override {
    FServer.Stop();
    SetDelayScaleForTesting(1.0);
    qunsetenv("ZEFO_PUSH_INSECURE");
  }

  // Returned as a shared_ptr so the thread started by StartGet can hold its own reference while
  // Get blocks.
  std::shared_ptr<TGetSockDataSSL> Getter(const QString& user = QStringLiteral("user1")) {
    return std::make_shared<TGetSockDataSSL>(nullptr, QStringLiteral("127.0.0.1"), FServer.Port(), user);
  }
  // Get blocks until a message arrives, the length wait expires or the connection fails, so it
  // runs on its own thread while the test plays the server. The lambda copies the shared_ptr,
  // which keeps the getter alive until Get returns.
  static std::future<TCycle> StartGet(std::shared_ptr<TGetSockDataSSL> getter) {
    return std::async(std::launch::async, [getter] {
      TCycle cycle;
      cycle.text = getter->Get(cycle.code);
      return cycle;
    });
  }
  // Waits at most 20 s. A read that hangs then gives a default TCycle with code -2, so the test
  // fails its code check instead of blocking forever.
  static TCycle Finish(std::future<TCycle>& cycle) {
    if (cycle.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {};
    return cycle.get();
  }
  // Connects and leaves the first cycle waiting for a length.
  std::future<TCycle> Connected(const std::shared_ptr<TGetSockDataSSL>& getter) {
    auto cycle = StartGet(getter);
    // Each cycle sends a keep-alive before it waits for a length. Once connection 0 has counted
    // one, the getter is logged in and its first cycle is reading.
    EXPECT_TRUE(WaitFor([&] { return FServer.KeepAlives(0) >= 1; }));
    return cycle;
  }

  PushTestCa FCa{QStringLiteral("Zefo test CA")};
  PushTestServer FServer;
};

// After login, each Get sends a keep-alive " \r\n" on the same connection. The server therefore
// sees the login line followed by one keep-alive per cycle, two cycles give two keep-alives, and
// there is still only one connection.
TEST_F(PushSocketTest, LogsInThenEveryCycleStartsWithAKeepAlive) {
  test::LogCapture log;
  auto getter = Getter(QStringLiteral("zhang3"));
  auto first = Connected(getter);
  EXPECT_EQ(FServer.LoginLine(0), QByteArray("zhang3\r\n"));
  EXPECT_EQ(FServer.Received(0), QByteArray("zhang3\r\n \r\n"));
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kMsg31)));
  TCycle got = Finish(first);
  EXPECT_EQ(got.code, 1);
  EXPECT_EQ(got.text, QString::fromUtf8(kMsg31));
  EXPECT_TRUE(getter->Initialized());

  auto second = StartGet(getter);
  EXPECT_TRUE(WaitFor([&] { return FServer.KeepAlives(0) == 2; }));
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kMsgB)));
  EXPECT_EQ(Finish(second).text, QString::fromUtf8(kMsgB));
  EXPECT_EQ(FServer.Connections(), 1);
  for (const char* line :
       {"TGetSockDataSSL.Create", "Socket connected.", "SSL Connected.", "Leave TGetSockDataSSL.Init",
        "Enter TGetSockDataSSL.Get", "TGetSockDataSSL.Get: Length=31"})
    EXPECT_TRUE(log.Contains(QString::fromLatin1(line))) << line;
}

// The frame arrives in two sends, 34 bytes and then its last byte. The 100 ms check shows that Get
// does not return on a partial frame.
TEST_F(PushSocketTest, MessageIsDeliveredWithItsLastByte) {
  auto getter = Getter();
  auto cycle = Connected(getter);
  const QByteArray frame = PushTestServer::Frame(kMsg31);
  ASSERT_EQ(frame.size(), 35);
  // The length is 4 bytes, big-endian: 0x0000001F is 31, the size of kMsg31, and 4 + 31 = 35.
  EXPECT_EQ(frame.left(4), QByteArray::fromHex("0000001F"));
  ASSERT_TRUE(FServer.Send(frame.left(34)));
  EXPECT_EQ(cycle.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  ASSERT_TRUE(FServer.Send(frame.right(1)));
  // Real waits here (30 s per length byte): only a reader that stops at the
  // last byte finishes before the deadline.
  ASSERT_EQ(cycle.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(cycle.get().text, QString::fromUtf8(kMsg31));
}

// Both frames arrive together, so the second Get must take its message from bytes the first one
// already read, without a new network read.
TEST_F(PushSocketTest, TwoMessagesInOneRecordAreTwoTexts) {
  auto getter = Getter();
  auto first = Connected(getter);
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kMsg31) + PushTestServer::Frame(kMsgB)));
  EXPECT_EQ(Finish(first).text, QString::fromUtf8(kMsg31));
  auto second = StartGet(getter);
  EXPECT_EQ(Finish(second).text, QString::fromUtf8(kMsgB));
}

// The blank and the line feed arrive alone and are dropped. frameB is split at the blank inside "x
// y", so its second piece also starts with a blank, but it is longer than one byte and is kept as
// message data.
TEST_F(PushSocketTest, LoneBlankAndLineFeedRecordsAreDroppedBlankInsideKept) {
  auto getter = Getter();
  auto first = Connected(getter);
  const QByteArray frameB = PushTestServer::Frame(kMsgB);
  const int blank = int(frameB.indexOf(' '));
  ASSERT_TRUE(
      FServer.Send({" ", PushTestServer::Frame(kMsg31), "\n", " ", frameB.left(blank), frameB.mid(blank)}));
  EXPECT_EQ(Finish(first).text, QString::fromUtf8(kMsg31));
  auto second = StartGet(getter);
  EXPECT_EQ(Finish(second).text, QString::fromUtf8(kMsgB));
}

// code is the result the cycle must report. connectionStays is compared with Initialized() after
// the cycle.
struct TBoundCase {
  const char* name;
  QByteArray bytes;
  int code;
  bool connectionStays;
};
void PrintTo(const TBoundCase& c, std::ostream* os) { *os << c.name; }

class PushBoundsTest : public PushSocketTest, public ::testing::WithParamInterface<TBoundCase> {};

// Builds a JSON payload of exactly size bytes: the fixed prefix, then 'a' padding, then the two
// closing characters `"}` (hence the -2).
QByteArray PayloadOf(int size) {
  QByteArray payload = R"({"code":1,"message":"m","pad":")";
  payload += QByteArray(size - payload.size() - 2, 'a');
  return payload + R"("})";
}

TEST_P(PushBoundsTest, LengthDecidesWhetherTheConnectionStays) {
  auto getter = Getter();
  auto cycle = Connected(getter);
  ASSERT_TRUE(FServer.Send(GetParam().bytes));
  const TCycle got = Finish(cycle);
  EXPECT_EQ(got.code, GetParam().code);
  EXPECT_EQ(getter->Initialized(), GetParam().connectionStays);
  // After a refused length the getter must also close its side, so the server's live count drops
  // to 0.
  if (!GetParam().connectionStays) {
    EXPECT_TRUE(WaitFor([&] { return FServer.LiveConnections() == 0; }));
  }
}

// Only the at-the-bound case sends a payload; the others send just a 4-byte length, which must be
// refused without waiting for payload bytes. 0xFFFFFFFF read as a signed 32-bit length is -1. A
// zero length ends the connection, unlike a length wait that expires.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushBoundsTest,
    ::testing::Values(TBoundCase{"AtTheBound", PushTestServer::Frame(PayloadOf(push::kMaxPayload)), 1, true},
                      TBoundCase{"AboveTheBound", PushTestServer::Length(push::kMaxPayload + 1), -1, false},
                      TBoundCase{"Negative", PushTestServer::Length(0xFFFFFFFFu), -1, false},
                      TBoundCase{"ZeroWithoutTimeOut", PushTestServer::Length(0), -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushSocketTest, SilenceIsAnEmptyCycleAndAnotherKeepAliveNotAReconnect) {
  // With no bytes at all, the first cycle returns code 1 and empty text after the shortened length
  // wait. The next cycle reuses the connection: a second keep-alive, still one connection.
  SetDelayScaleForTesting(0.01);  // the 30 s length wait becomes 300 ms
  auto getter = Getter();
  auto first = Connected(getter);
  TCycle got = Finish(first);
  EXPECT_EQ(got.code, 1);
  EXPECT_TRUE(got.text.isEmpty());
  auto second = StartGet(getter);
  got = Finish(second);
  EXPECT_EQ(got.code, 1);
  EXPECT_EQ(FServer.KeepAlives(0), 2);
  EXPECT_EQ(FServer.Connections(), 1);
  EXPECT_EQ(FServer.LiveConnections(), 1);
}

TEST_F(PushSocketTest, PayloadThatStopsEndsTheConnection) {
  // Only 20 of the 35 frame bytes arrive. A stall inside the payload is a failure (-1) and leaves
  // the getter uninitialized, unlike silence before a length.
  SetDelayScaleForTesting(0.05);  // the 1 s payload wait becomes 50 ms
  auto getter = Getter();
  auto cycle = Connected(getter);
  ASSERT_TRUE(FServer.Send(PushTestServer::Frame(kMsg31).left(20)));
  EXPECT_EQ(Finish(cycle).code, -1);
  EXPECT_FALSE(getter->Initialized());
}

TEST_F(PushSocketTest, ServerClosingEndsTheConnection) {
  auto getter = Getter();
  auto cycle = Connected(getter);
  // The server closes every connection while the cycle waits for a length; the read sees the close
  // and reports -1.
  FServer.DropAll();
  EXPECT_EQ(Finish(cycle).code, -1);
}

TEST_F(PushSocketTest, NoServerIsAConnectionFailure) {
  test::LogCapture log;
  // The port is read before Stop, so the getter connects to a port where nothing listens.
  const int port = FServer.Port();
  FServer.Stop();
  auto getter =
      std::make_shared<TGetSockDataSSL>(nullptr, QStringLiteral("127.0.0.1"), port, QStringLiteral("u"));
  auto cycle = StartGet(getter);
  EXPECT_EQ(Finish(cycle).code, -1);
  EXPECT_TRUE(log.Contains(QStringLiteral("Socket connect failed: [")));
  EXPECT_TRUE(log.Contains(QStringLiteral("Socket connection error.")));
}

// Get runs on a QThread rather than through std::async so that requestInterruption can reach it.
// The interrupted cycle returns well inside the 30 s length wait, with code 1 and no text, the
// same as silence.
TEST_F(PushSocketTest, StopRequestEndsAWaitingCycleEarlyWithoutFailure) {
  auto getter = Getter();
  TCycle got;
  std::unique_ptr<QThread> worker(QThread::create([&] { got.text = getter->Get(got.code); }));
  worker->start();
  ASSERT_TRUE(WaitFor([&] { return FServer.KeepAlives(0) >= 1; }));
  worker->requestInterruption();
  ASSERT_TRUE(worker->wait(5000));  // not the 30 s length wait
  EXPECT_EQ(got.code, 1);
  EXPECT_TRUE(got.text.isEmpty());
}

// Certificates.

enum class TIssuer { Ours, Other, Self };

// issuer picks the CA that signs the server certificate. insecure sets ZEFO_PUSH_INSECURE for the
// client. connects is whether the cycle must succeed.
struct TCertCase {
  const char* name;
  TIssuer issuer;
  const char* subjectAltName;  // of the server certificate
  const char* host;            // what the client connects to
  bool insecure;
  bool connects;
};
void PrintTo(const TCertCase& c, std::ostream* os) { *os << c.name; }

class PushCertificateTest : public PushSocketTest, public ::testing::WithParamInterface<TCertCase> {};

TEST_P(PushCertificateTest, OnlyACertificateForThisAddressFromATrustedCaIsAccepted) {
  const TCertCase& c = GetParam();
  PushTestCa other(QStringLiteral("Somebody else"));
  const QString san = QString::fromLatin1(c.subjectAltName);
  const test::TTestCert cert = c.issuer == TIssuer::Ours ? FCa.IssueFor(san)
                               : c.issuer == TIssuer::Other
                                   ? other.IssueFor(san)
                                   : PushTestCa::SelfSigned(QStringLiteral("127.0.0.1"));
  FServer.Stop();
  ASSERT_TRUE(FServer.Start(cert));
  // SetUp unset this variable and TearDown unsets it again, so it applies to this case only.
  if (c.insecure) qputenv("ZEFO_PUSH_INSECURE", "1");
  test::LogCapture log;
  // An accepted connection then has nothing to read. At scale 0.01 the 30 s length wait ends after
  // 300 ms, and the cycle returns code 1.
  SetDelayScaleForTesting(0.01);
  auto getter = std::make_shared<TGetSockDataSSL>(nullptr, QString::fromLatin1(c.host), FServer.Port(),
                                                  QStringLiteral("u"));
  auto cycle = StartGet(getter);
  const TCycle got = Finish(cycle);
  EXPECT_EQ(got.code, c.connects ? 1 : -1);
  // A refused handshake leaves Connections() at 0, so the count includes only accepted
  // connections.
  EXPECT_EQ(FServer.Connections(), c.connects ? 1 : 0);
  if (!c.connects) {
    EXPECT_TRUE(log.Contains(QStringLiteral("server certificate refused")));
    EXPECT_TRUE(log.Contains(QStringLiteral("Socket connection error.")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushCertificateTest,
    ::testing::Values(
        TCertCase{"OurCaForThisIpAccepted", TIssuer::Ours, "IP:127.0.0.1", "127.0.0.1", false, true},
        TCertCase{"OtherCaRefused", TIssuer::Other, "IP:127.0.0.1", "127.0.0.1", false, false},
        TCertCase{"SelfSignedRefused", TIssuer::Self, "", "127.0.0.1", false, false},
        TCertCase{"OtherIpRefused", TIssuer::Ours, "IP:127.0.0.2", "127.0.0.1", false, false},
        TCertCase{"NameInsteadOfIpRefused", TIssuer::Ours, "DNS:localhost", "127.0.0.1", false, false},
        TCertCase{"HostNameAccepted", TIssuer::Ours, "DNS:localhost", "localhost", false, true},
        TCertCase{"OtherHostNameRefused", TIssuer::Ours, "DNS:push.example", "localhost", false, false},
        TCertCase{"InsecureAcceptsAnyCertificate", TIssuer::Self, "", "127.0.0.1", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zefo
