#pragma once
// Test doubles that are real network parts: a certificate authority made
// on the fly, a TLS push server on loopback that records what clients send
// and writes exactly the chunks a test asks for (one TLS record each), and
// a tiny HTTP router that answers the push address query.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;

class QTcpServer;

namespace zefo::test {

struct TTestCert {
  std::shared_ptr<EVP_PKEY> key;
  std::shared_ptr<X509> cert;
};

class PushTestCa {
 public:
  explicit PushTestCa(const QString& name);
  // A server certificate for the IP address, signed by this authority.
  TTestCert Issue(const QString& ip) const;
  // The same with the subject alternative name as given ("DNS:localhost").
  TTestCert IssueFor(const QString& subjectAltName) const;
  // A certificate for the IP that signs itself (trusted by nobody).
  static TTestCert SelfSigned(const QString& ip);
  // Writes the authority's certificate (PEM) and returns the path.
  QString WriteCaFile(const QString& dir) const;

 private:
  TTestCert FCa;
};

class PushTestServer {
 public:
  PushTestServer() = default;
  ~PushTestServer();
  PushTestServer(const PushTestServer&) = delete;
  PushTestServer& operator=(const PushTestServer&) = delete;

  // Listens on 127.0.0.1 (port 0: a free one; otherwise that port again).
  [[nodiscard]] bool Start(const TTestCert& cert, int port = 0);
  void Stop();  // closes every connection and the listener
  int Port() const { return FPort; }

  int Accepted() const { return FAccepted; }  // TCP connections taken
  int HandshakeFailures() const { return FHandshakeFailures; }
  int LiveConnections() const;                // TLS up and not closed
  int Connections() const;                    // every TLS connection so far
  QByteArray Received(int connection) const;  // everything it sent
  int KeepAlives(int connection) const;       // " \r\n" lines after the login line
  QByteArray LoginLine(int connection) const;

  // Writes each chunk as one TLS record to the newest live connection.
  [[nodiscard]] bool Send(const QList<QByteArray>& chunks);
  [[nodiscard]] bool Send(const QByteArray& bytes) { return Send(QList<QByteArray>{bytes}); }
  void DropAll();

  static QByteArray Frame(const QByteArray& payload);
  static QByteArray Length(quint32 n);

  struct TConn;

 private:
  void AcceptLoop();
  void Serve(const std::shared_ptr<TConn>& conn);

  SSL_CTX* FCtx = nullptr;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FAccepted{0};
  std::atomic<int> FHandshakeFailures{0};
  std::thread FAcceptThread;
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TConn>> FConns;
  std::vector<std::thread> FThreads;
};

// Answers POST /service/ip on the main thread's event loop.
class PushTestRouter : public QObject {
 public:
  PushTestRouter();
  ~PushTestRouter() override;
  bool Ok() const;
  QString Url() const;
  // The reply body; status 200 unless set.
  std::function<QByteArray()> reply;
  int status = 200;
  int Requests() const { return FRequests; }
  QStringList Users() const { return FUsers; }  // "username" header of each

  static QByteArray AddressReply(int port, const QString& ip = QStringLiteral("127.0.0.1"));

 private:
  void OnConnection();
  QTcpServer* FServer;
  int FRequests = 0;
  QStringList FUsers;
};

}  // namespace zefo::test
