// The push server as a client meets it: TLS verified against the CA of the
// ready line, the UTF-7 login line, keep-alives and their echoes, and
// length-prefixed messages pushed through the control interface.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "RefServiceClient.h"

namespace zefo::test {
namespace {

// A blocking TLS client that checks the service's certificate.
class TPushClient {
 public:
  // Builds a context that requires the peer certificate to chain to the service's CA file, opens a
  // TCP socket to the push port on loopback, then runs the TLS handshake; any failing step returns
  // early and leaves FOk false, so callers check Ok() before sending.
  TPushClient(const RefService& svc) {
    FCtx.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(FCtx.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(FCtx.get(), svc.CaFile().toLocal8Bit().constData(), nullptr) != 1)
      return;
    FSock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(svc.PushPort()));
    if (::connect(FSock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return;
    FSsl.reset(SSL_new(FCtx.get()));
    SSL_set_fd(FSsl.get(), FSock);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl.get()), "127.0.0.1");
    FOk = SSL_connect(FSsl.get()) == 1 && SSL_get_verify_result(FSsl.get()) == X509_V_OK;
    // Reads below wait with poll; TLS records that carry no data (session
    // tickets) must not leave SSL_read blocked.
    ::fcntl(FSock, F_SETFL, ::fcntl(FSock, F_GETFL) | O_NONBLOCK);
  }
  // The SSL object is freed before its descriptor is closed, because SSL_set_fd bound it to this
  // socket.
  ~TPushClient() {
    FSsl.reset();
    if (FSock >= 0) ::close(FSock);
  }
  bool Ok() const { return FOk; }
  // True when SSL_write reports any bytes written; each call is a single write with no retry.
  bool Send(const QByteArray& bytes) {
    return SSL_write(FSsl.get(), bytes.constData(), static_cast<int>(bytes.size())) > 0;
  }
  // One read: the chunk as TLS hands it over (empty on time-out or close).
  QByteArray ReadChunk(int timeoutMs = 5000) {
    // One deadline covers the whole call, so repeated records without data followed by WANT_READ
    // cannot stretch the wait beyond timeoutMs; any other SSL error, an expired deadline, or a
    // poll time-out or failure all yield an empty chunk.
    const QDeadlineTimer deadline(timeoutMs);
    char buf[4096];
    for (;;) {
      const int n = SSL_read(FSsl.get(), buf, sizeof(buf));
      if (n > 0) return QByteArray(buf, n);
      if (SSL_get_error(FSsl.get(), n) != SSL_ERROR_WANT_READ) return {};  // closed
      pollfd p{FSock, POLLIN, 0};
      if (deadline.hasExpired() || ::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) return {};
    }
  }
  // Collects chunks in FPending until count bytes are there or a read comes back empty, and
  // returns at most count bytes (fewer on time-out or close). Any surplus stays for the next call:
  // asking for 4 when a 52-byte chunk arrives returns the header and keeps 48 bytes.
  QByteArray ReadExactly(int count) {
    while (FPending.size() < count) {
      const QByteArray chunk = ReadChunk();
      if (chunk.isEmpty()) break;
      FPending += chunk;
    }
    const QByteArray out = FPending.left(count);
    FPending.remove(0, out.size());
    return out;
  }

 private:
  struct TCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  struct TSslFree {
    void operator()(SSL* s) const { SSL_free(s); }
  };
  std::unique_ptr<SSL_CTX, TCtxFree> FCtx;
  std::unique_ptr<SSL, TSslFree> FSsl;
  int FSock = -1;
  bool FOk = false;
  QByteArray FPending;  // read beyond what ReadExactly was asked for
};

// Busy-polls the status without sleeping until the user appears under "users", for at most 10
// seconds.
bool WaitForLogin(RefService& svc, const QString& user) {
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired())
    if (svc.PushStatus().value("users").toObject().contains(user)) return true;
  return false;
}

class RefServicePush : public ::testing::Test {
 protected:
  // Every test gets a freshly constructed service and stops here if it did not come up.
  void SetUp() override { ASSERT_TRUE(svc.Ok()); }
  RefService svc;
};

TEST_F(RefServicePush, PushedMessageArrivesLengthPrefixedAfterAUtf7Login) {
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok()) << "TLS with the CA of the ready line";
  ASSERT_TRUE(client.Send("+bUuL1Q-\r\n"));  // "测试" in UTF-7
  // The status lists users by their decoded name, so this wait succeeds only if the UTF-7 line was
  // decoded.
  ASSERT_TRUE(WaitForLogin(svc, QStringLiteral("测试")));

  const QByteArray message = R"({"code":1,"message":"RecommendList","result":[]})";
  ASSERT_TRUE(svc.Push(QStringLiteral("测试"), message));
  // A frame is a 4-byte big-endian length followed by the body; a shorter result means the read
  // timed out.
  const QByteArray frame = client.ReadExactly(4 + message.size());
  ASSERT_EQ(frame.size(), 4 + message.size());
  EXPECT_EQ(frame.left(4), QByteArray::fromHex("00000030"));  // 48 bytes
  EXPECT_EQ(frame.mid(4), message);

  // Bytes as they are, for frames a client must refuse.
  ASSERT_TRUE(svc.PushRaw(QStringLiteral("测试"), QByteArray::fromHex("000FFFF1")));
  // PushRaw adds no length prefix, so the client sees exactly these four bytes.
  EXPECT_EQ(client.ReadExactly(4), QByteArray::fromHex("000FFFF1"));
}

TEST_F(RefServicePush, MessagesForAUserNotYetConnectedWaitForTheLogin) {
  // Pushing to a user with no connection queues the message, which the status counts under
  // "queued".
  ASSERT_TRUE(svc.Push("later", R"({"code":1,"message":"WishList","result":[]})"));
  EXPECT_EQ(svc.PushStatus().value("queued").toObject().value("later").toInt(), 1);
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Send("later\r\n"));
  // 4 + 43: the WishList message is 43 bytes long, and it is delivered once the plain-ASCII login
  // line arrives.
  EXPECT_TRUE(client.ReadExactly(4 + 43).endsWith("\"WishList\",\"result\":[]}"));
}

TEST_F(RefServicePush, KeepAlivesAreCountedAndEchoedAsConfigured) {
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Send("abc\r\n"));
  ASSERT_TRUE(WaitForLogin(svc, "abc"));
  // In "alternate" mode successive keep-alives are echoed as a space, then a newline; both are
  // counted, giving keepAlives 2.
  ASSERT_TRUE(svc.SetEchoMode("alternate"));
  ASSERT_TRUE(client.Send(" \r\n"));
  EXPECT_EQ(client.ReadChunk(), QByteArray(" "));
  ASSERT_TRUE(client.Send(" \r\n"));
  EXPECT_EQ(client.ReadChunk(), QByteArray("\n"));
  EXPECT_EQ(svc.PushStatus().value("users").toObject().value("abc").toObject().value("keepAlives").toInt(),
            2);

  // With "none" nothing is echoed, so a 200 ms read stays empty; an unknown mode such as "loud" is
  // refused.
  ASSERT_TRUE(svc.SetEchoMode("none"));
  ASSERT_TRUE(client.Send(" \r\n"));
  EXPECT_TRUE(client.ReadChunk(200).isEmpty());
  EXPECT_FALSE(svc.SetEchoMode("loud"));
}

TEST_F(RefServicePush, NewsForAFollowedResourceIsPushedToItsFollower) {
  ASSERT_TRUE(svc.SetFollows("fan", {"10007"}));
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Send("fan\r\n"));
  ASSERT_TRUE(WaitForLogin(svc, "fan"));
  // AddNews returns the users the news was pushed to, here the one follower set before login.
  EXPECT_EQ(svc.AddNews("10007", 3), QStringList{"fan"});
  const QByteArray head = client.ReadExactly(4);
  ASSERT_EQ(head.size(), 4);
  // The length is taken from the low two header bytes only, which covers bodies shorter than 65536
  // bytes.
  const int length = (static_cast<uchar>(head[2]) << 8) | static_cast<uchar>(head[3]);
  const QJsonObject o = QJsonDocument::fromJson(client.ReadExactly(length)).object();
  EXPECT_EQ(o.value("code").toInt(), 1);
  const QJsonObject res = o.value("result").toArray().first().toObject();
  EXPECT_EQ(res.value("rid").toString(), "10007");
  EXPECT_EQ(res.value("updateCount").toInt(), 3);
}

TEST_F(RefServicePush, CatalogueResourcesCanBePushedUnderAnyKind) {
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Send("abc\r\n"));
  ASSERT_TRUE(WaitForLogin(svc, "abc"));
  // The reply's "delivered" counts the clients reached; the pushed result holds one entry per rid,
  // with a placard URL under the service's HTTP address.
  const QJsonObject reply =
      svc.Control("POST", "/push",
                  {{"user", "abc"}, {"kind", "RecommendList"}, {"rids", QJsonArray{"10011", "10012"}}})
          .toObject();
  ASSERT_EQ(reply.value("delivered").toInt(), 1);
  const QByteArray head = client.ReadExactly(4);
  ASSERT_EQ(head.size(), 4);
  const int length = (static_cast<uchar>(head[2]) << 8) | static_cast<uchar>(head[3]);
  const QJsonObject o = QJsonDocument::fromJson(client.ReadExactly(length)).object();
  EXPECT_EQ(o.value("message").toString(), "RecommendList");
  EXPECT_EQ(o.value("result").toArray().size(), 2);
  EXPECT_TRUE(
      o.value("result").toArray().at(0).toObject().value("placard").toString().startsWith(svc.HttpUrl()));
}

TEST_F(RefServicePush, ANonUtf7LoginLineEndsTheConnection) {
  TPushClient client(svc);
  ASSERT_TRUE(client.Ok());
  // These UTF-8 bytes are not a valid UTF-7 login, so the service ends the connection: the read
  // comes back empty and no user is listed.
  ASSERT_TRUE(client.Send("\xE6\xB5\x8B\r\n"));  // UTF-8, not UTF-7
  EXPECT_TRUE(client.ReadChunk().isEmpty());
  EXPECT_TRUE(svc.PushStatus().value("users").toObject().isEmpty());
}

}  // namespace
}  // namespace zefo::test
