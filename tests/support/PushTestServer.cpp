/*
 * Builds TLS fixtures for a push connection. PushTestCa makes an EC P-256 CA and the certificates
 * it issues. PushTestServer accepts TLS on loopback with one thread per connection and records
 * what each client sends. PushTestRouter is an HTTP server on the Qt event loop that answers one
 * request per connection. The server's FLock guards its thread and connection lists and each
 * connection's received bytes; each connection's own lock serialises its SSL calls between Serve
 * and Send.
 */
#include "PushTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

namespace zefo::test {
namespace {

// The key is freed with EVP_PKEY_free when its last shared holder lets go.
std::shared_ptr<EVP_PKEY> NewKey() { return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// Adds one X509v3 extension given in config-string form, with issuer and subject set in the
// context. An extension that does not parse is left out without notice.
void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

// With no issuer, the certificate names itself as issuer and is signed with its own key. A CA gets
// basicConstraints CA:TRUE and certificate-signing key usage. A leaf gets CA:FALSE, serverAuth and
// the given subjectAltName, for example IP:127.0.0.1.
TTestCert MakeCert(const QString& cn, const TTestCert* issuer, bool isCa, const QString& san) {
  // Serial numbers come from one atomic counter starting at 1000, so certificates made in one
  // process never share a serial.
  static std::atomic<long> serial{1000};
  TTestCert made{NewKey(), std::shared_ptr<X509>(X509_new(), X509_free)};
  X509* x = made.cert.get();
  // Version value 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  // Valid from one hour in the past until 24 hours ahead.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, made.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.toUtf8().constData()), -1, -1, 0);
  X509* issuerCert = issuer ? issuer->cert.get() : x;
  X509_set_issuer_name(x, X509_get_subject_name(issuerCert));
  if (isCa) {
    AddExt(x, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(x, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(x, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExt(x, issuerCert, NID_ext_key_usage, "serverAuth");
    AddExt(x, issuerCert, NID_subject_alt_name, san.toLatin1().constData());
  }
  X509_sign(x, issuer ? issuer->key.get() : made.key.get(), EVP_sha256());
  return made;
}

// True only when the descriptor became ready within ms; a timeout and a poll error both give
// false.
bool WaitFd(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, ms) > 0;
}

}  // namespace

PushTestCa::PushTestCa(const QString& name) : FCa(MakeCert(name, nullptr, true, {})) {}

TTestCert PushTestCa::Issue(const QString& ip) const { return IssueFor(QStringLiteral("IP:") + ip); }

TTestCert PushTestCa::IssueFor(const QString& subjectAltName) const {
  return MakeCert(QStringLiteral("push"), &FCa, false, subjectAltName);
}

TTestCert PushTestCa::SelfSigned(const QString& ip) {
  return MakeCert(QStringLiteral("self"), nullptr, false, QStringLiteral("IP:") + ip);
}

// Writes the CA certificate in PEM form as push-ca.pem inside dir and returns that path.
QString PushTestCa::WriteCaFile(const QString& dir) const {
  const QString path = dir + QStringLiteral("/push-ca.pem");
  BIO* bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
  PEM_write_bio_X509(bio, FCa.cert.get());
  BIO_free(bio);
  return path;
}

// One accepted socket. Its SSL object and descriptor are released when the last shared holder, the
// serving thread or FConns, drops it. live is set after the handshake and cleared when Serve ends;
// drop asks Serve to stop.
struct PushTestServer::TConn {
  int fd = -1;
  SSL* ssl = nullptr;
  std::mutex lock;  // every SSL call of this connection
  QByteArray received;
  std::atomic<bool> live{false};
  std::atomic<bool> drop{false};
  ~TConn() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
};

PushTestServer::~PushTestServer() { Stop(); }

// Four-byte big-endian length; for example 300 gives bytes 00 00 01 2C.
QByteArray PushTestServer::Length(quint32 n) {
  QByteArray bytes(4, '\0');
  bytes[0] = char((n >> 24) & 0xFF);
  bytes[1] = char((n >> 16) & 0xFF);
  bytes[2] = char((n >> 8) & 0xFF);
  bytes[3] = char(n & 0xFF);
  return bytes;
}

// A 5-byte payload becomes 9 bytes: 00 00 00 05 followed by the payload.
QByteArray PushTestServer::Frame(const QByteArray& payload) {
  return Length(quint32(payload.size())) + payload;
}

// Stop runs first, so a restart begins with no threads, listener or context. Port 0 lets the
// kernel choose the port.
bool PushTestServer::Start(const TTestCert& cert, int port) {
  Stop();
  FStop = false;
  FCtx = SSL_CTX_new(TLS_server_method());
  if (!FCtx || SSL_CTX_use_certificate(FCtx, cert.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(FCtx, cert.key.get()) != 1)
    return false;
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // SO_REUSEADDR lets a fixed port be bound again right after an earlier listener on it closed.
  const int one = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(quint16(port));
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(FListen, 16) != 0)
    return false;
  // Reads back the port actually bound, which differs from port when port was 0.
  socklen_t len = sizeof addr;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
  FPort = ntohs(addr.sin_port);
  FAcceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

// FStop makes the accept loop and every Serve loop end within about one 20 ms poll. The accept
// thread is joined first, so no serving thread is added while the list is taken. FConns is kept,
// so counts and received bytes stay readable after Stop.
void PushTestServer::Stop() {
  FStop = true;
  if (FAcceptThread.joinable()) FAcceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Threads are joined outside the lock, because Serve takes FLock itself.
    threads.swap(FThreads);
  }
  for (auto& t : threads) t.join();
  if (FListen >= 0) ::close(FListen);
  FListen = -1;
  if (FCtx) SSL_CTX_free(FCtx);
  FCtx = nullptr;
}

// Polls with a 20 ms timeout so FStop is checked often. Accepted sockets are non-blocking, which
// is why the SSL calls in Serve and Send can report WANT_READ or WANT_WRITE.
void PushTestServer::AcceptLoop() {
  while (!FStop) {
    if (!WaitFd(FListen, POLLIN, 20)) continue;
    const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    ++FAccepted;
    auto conn = std::make_shared<TConn>();
    conn->fd = fd;
    conn->ssl = SSL_new(FCtx);
    SSL_set_fd(conn->ssl, fd);
    std::lock_guard<std::mutex> guard(FLock);
    // The thread holds its own shared copy of conn, which keeps it alive even when a failed
    // handshake keeps it out of FConns.
    FThreads.emplace_back([this, conn] { Serve(conn); });
  }
}

// Runs the handshake for at most 10 seconds and counts each failure in FHandshakeFailures. Only a
// connection that completes the handshake joins FConns, so connection indexes number successful
// handshakes in order. It then reads until stop, drop or a hard SSL error, appending the data to
// received under FLock.
void PushTestServer::Serve(const std::shared_ptr<TConn>& conn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const int r = SSL_accept(conn->ssl);
    if (r == 1) break;
    const int e = SSL_get_error(conn->ssl, r);
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || FStop ||
        std::chrono::steady_clock::now() > deadline) {
      ++FHandshakeFailures;
      return;
    }
    // Waits for the direction the handshake asked for before trying again.
    WaitFd(conn->fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, 20);
  }
  conn->live = true;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FConns.push_back(conn);
  }
  char buffer[4096];
  while (!FStop && !conn->drop) {
    if (!WaitFd(conn->fd, POLLIN, 20)) continue;
    // The connection lock is held for each read, so a Send on another thread never interleaves its
    // SSL calls with it.
    std::lock_guard<std::mutex> guard(conn->lock);
    const int r = SSL_read(conn->ssl, buffer, sizeof buffer);
    if (r > 0) {
      std::lock_guard<std::mutex> data(FLock);
      conn->received.append(buffer, r);
      continue;
    }
    const int e = SSL_get_error(conn->ssl, r);
    // WANT_READ can mean the bytes that arrived did not yet make a whole TLS record, so the loop
    // polls again.
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
  }
  {
    std::lock_guard<std::mutex> guard(conn->lock);
    // shutdown ends the socket for the peer; the descriptor itself is closed only when TConn is
    // destroyed.
    conn->live = false;
    ::shutdown(conn->fd, SHUT_RDWR);
  }
}

int PushTestServer::LiveConnections() const {
  std::lock_guard<std::mutex> guard(FLock);
  int live = 0;
  for (const auto& c : FConns) live += c->live ? 1 : 0;
  return live;
}

int PushTestServer::Connections() const {
  std::lock_guard<std::mutex> guard(FLock);
  return int(FConns.size());
}

// An index past the last connection gives empty bytes.
QByteArray PushTestServer::Received(int connection) const {
  std::lock_guard<std::mutex> guard(FLock);
  return connection < int(FConns.size()) ? FConns[connection]->received : QByteArray();
}

// The login line is everything up to and including the first CRLF; it is empty until that CRLF has
// arrived.
QByteArray PushTestServer::LoginLine(int connection) const {
  const QByteArray all = Received(connection);
  const int end = all.indexOf("\r\n");
  return end < 0 ? QByteArray() : all.left(end + 2);
}

// Counts " \r\n" after the login line; for example "L\r\n \r\n \r\n" gives 2.
int PushTestServer::KeepAlives(int connection) const {
  const QByteArray all = Received(connection);
  const int end = all.indexOf("\r\n");
  return end < 0 ? 0 : int(all.mid(end + 2).count(" \r\n"));
}

// Writes to the newest live connection, searching FConns from the end. It returns false when none
// is live or a write fails hard. Each chunk goes out as its own SSL_write, retried after a poll
// whenever SSL asks to wait.
bool PushTestServer::Send(const QList<QByteArray>& chunks) {
  std::shared_ptr<TConn> conn;
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto it = FConns.rbegin(); it != FConns.rend() && !conn; ++it)
      if ((*it)->live) conn = *it;
  }
  if (!conn) return false;
  std::lock_guard<std::mutex> guard(conn->lock);
  for (const QByteArray& chunk : chunks) {
    for (;;) {
      const int r = SSL_write(conn->ssl, chunk.constData(), int(chunk.size()));
      if (r > 0) break;
      const int e = SSL_get_error(conn->ssl, r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
      WaitFd(conn->fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, 20);
    }
  }
  return true;
}

// Only marks the connections; each Serve notices within one 20 ms poll and shuts its socket down.
void PushTestServer::DropAll() {
  std::lock_guard<std::mutex> guard(FLock);
  for (auto& c : FConns) c->drop = true;
}

// Listens on a kernel-chosen localhost port; Ok reports whether that worked, and Url gives the
// address.
PushTestRouter::PushTestRouter() : FServer(new QTcpServer(this)) {
  FServer->listen(QHostAddress::LocalHost, 0);
  connect(FServer, &QTcpServer::newConnection, this, &PushTestRouter::OnConnection);
}

PushTestRouter::~PushTestRouter() = default;

bool PushTestRouter::Ok() const { return FServer->isListening(); }

QString PushTestRouter::Url() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(FServer->serverPort());
}

QByteArray PushTestRouter::AddressReply(int port, const QString& ip) {
  return QStringLiteral(R"({"code":1,"message":"","result":{"ip":"%1","port":%2}})")
      .arg(ip)
      .arg(port)
      .toUtf8();
}

// Each socket keeps its own buffer until a whole request has arrived: headers end at a blank line,
// and the body length comes from content-length. The handler then counts the request, records the
// username header (empty when absent), answers with status and the reply callback's body, and
// closes the connection.
void PushTestRouter::OnConnection() {
  while (QTcpSocket* socket = FServer->nextPendingConnection()) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      QByteArray& pending = *buffer;
      pending.append(socket->readAll());
      const int headerEnd = pending.indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      // Lowercased only to match header names; the username is read from the original text, so its
      // case is kept.
      const QByteArray head = pending.left(headerEnd).toLower();
      int bodyLength = 0;
      QString user;
      for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("content-length:")) bodyLength = l.mid(15).trimmed().toInt();
      }
      for (const QByteArray& line : pending.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("username:")) user = QString::fromUtf8(line.mid(9).trimmed());
      }
      // Waits for more data while the body is shorter than content-length.
      if (pending.size() < headerEnd + 4 + bodyLength) return;
      ++FRequests;
      FUsers << user;
      const QByteArray body = reply ? reply() : QByteArray();
      socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n" +
                    "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                    body);
      socket->disconnectFromHost();
      pending.clear();
    });
    // The socket deletes itself after disconnecting; until then it is also a child of the router.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace zefo::test
