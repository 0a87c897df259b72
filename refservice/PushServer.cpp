/*
 * Runs a TLS push server on loopback in which each accepted connection gets its own worker thread,
 * a wake-up pipe and an outgoing queue. AcceptLoop accepts non-blocking sockets, builds a
 * TConnection and starts Serve on a worker thread. Serve finishes the handshake, then loops: it
 * flushes the queue, waits on the socket and the pipe, reads, and splits the input into lines. The
 * first line is a UTF-7 login that registers the connection in FConnections and hands over queued
 * messages; later blank lines are keep-alives. Send, Drop, Status and Reset run on other threads
 * under FMutex and reach connections only through Enqueue and Wake.
 */
#include "PushServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <chrono>
#include <deque>

#include "Utf7.h"

namespace zefo::refsvc {
namespace {

// The login must arrive within 30 s of the handshake ending, and each message's write gives up
// after 5 s; the 200 ms poll step bounds how late FStop and dropped connections are noticed.
constexpr int kHandshakeTimeoutMs = 10000;
constexpr int kLoginTimeoutMs = 30000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kPollStepMs = 200;
constexpr int kMaxLineBytes = 4096;

// Deleter so the connection's unique_ptr frees its SSL object with SSL_free.
struct TSslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};

using TClock = std::chrono::steady_clock;

// Clamps to 0 because poll treats a negative timeout as waiting forever; with 0 an expired
// deadline polls once and returns.
int RemainingMs(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Retries when a signal interrupts poll; a timeout or an error gives false, while readiness,
// hang-up or error events give true.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

// Shared by its worker thread and, after login, FConnections; keepAlives and drop are atomic
// because Status and Drop read or set them from other threads, while echoCount is touched only by
// the connection's own thread.
struct TPushServer::TConnection {
  int sock = -1;
  int wakeRead = -1, wakeWrite = -1;
  std::unique_ptr<SSL, TSslFree> ssl;
  QString user;
  bool loggedIn = false;
  std::atomic<int> keepAlives{0};
  std::atomic<bool> drop{false};
  int echoCount = 0;
  std::mutex outMutex;
  std::deque<QByteArray> out;

  // Runs when the last shared_ptr goes, which is after Forget and the worker's end.
  ~TConnection() {
    if (sock >= 0) ::close(sock);
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
  }
  // The message is queued under outMutex, and the wake-up is written after the lock is released.
  void Enqueue(const QByteArray& bytes) {
    {
      std::lock_guard<std::mutex> lock(outMutex);
      out.push_back(bytes);
    }
    Wake();
  }
  // The pipe is non-blocking, so a full pipe makes this write fail; that does no harm because the
  // read end is then already readable.
  void Wake() {
    const char c = 1;
    (void)!::write(wakeWrite, &c, 1);
  }
  // Writes all bytes through TLS on the non-blocking socket.
  bool WriteAll(const QByteArray& bytes) {
    // One deadline covers every retry of this message.
    const auto deadline = TClock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    for (;;) {
      const int r = SSL_write(ssl.get(), bytes.constData(), static_cast<int>(bytes.size()));
      if (r > 0) return true;  // SSL_write without partial writes sends all or nothing
      const int err = SSL_get_error(ssl.get(), r);
      // A write can need a read during TLS handshaking; any other error yields no events and ends
      // the write as failed.
      const short events = err == SSL_ERROR_WANT_READ ? POLLIN : err == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
      if (!events || !WaitFor(sock, events, RemainingMs(deadline))) return false;
    }
  }
  // Pops one message at a time and writes it with the lock released, so Send never waits on slow
  // TLS; a failed write loses that message and ends the connection. Empty entries are skipped.
  bool Flush() {
    for (;;) {
      QByteArray next;
      {
        std::lock_guard<std::mutex> lock(outMutex);
        if (out.empty()) return true;
        next = out.front();
        out.pop_front();
      }
      if (!next.isEmpty() && !WriteAll(next)) return false;
    }
  }
};

TPushServer::TPushServer() = default;

TPushServer::~TPushServer() { Stop(); }

// Example: a 300-byte payload gets the prefix 00 00 01 2C. The size is not checked against
// kMaxPushPayload here.
QByteArray TPushServer::Frame(const QByteArray& payload) {
  const quint32 n = static_cast<quint32>(payload.size());
  QByteArray frame;
  frame.append(static_cast<char>((n >> 24) & 0xFF));
  frame.append(static_cast<char>((n >> 16) & 0xFF));
  frame.append(static_cast<char>((n >> 8) & 0xFF));
  frame.append(static_cast<char>(n & 0xFF));
  return frame + payload;
}

// Loads the PEM certificate and key, then binds to loopback only. With port 0 the kernel picks a
// port, which getsockname reads back into FPort. `error` must be non-null. On failure, FCtx and
// FListen are left for Stop to release.
bool TPushServer::Start(int port, const std::string& certFile, const std::string& keyFile,
                        std::string* error) {
  FCtx = SSL_CTX_new(TLS_server_method());
  if (!FCtx || SSL_CTX_use_certificate_file(FCtx, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(FCtx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "push: cannot load the server certificate";
    return false;
  }
  SSL_CTX_set_min_proto_version(FCtx, TLS1_2_VERSION);
  SSL_CTX_set_mode(FCtx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof(addr);
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(FListen, 64) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    *error = "push: cannot listen on port " + std::to_string(port);
    return false;
  }
  FPort = ntohs(addr.sin_port);
  FAcceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

// The exchange makes a second call, such as the destructor's after an explicit Stop, return at
// once. The accept thread is joined first so no worker is added after the swap; workers see FStop
// within one poll step.
void TPushServer::Stop() {
  if (FStop.exchange(true)) return;
  if (FAcceptThread.joinable()) FAcceptThread.join();
  std::vector<TWorker> workers;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    workers.swap(FWorkers);
  }
  for (TWorker& w : workers) w.thread.join();
  if (FListen >= 0) ::close(FListen);
  FListen = -1;
  if (FCtx) SSL_CTX_free(FCtx);
  FCtx = nullptr;
}

void TPushServer::AcceptLoop() {
  while (!FStop) {
    if (!WaitFor(FListen, POLLIN, kPollStepMs)) continue;
    // Non-blocking, so every TLS call below can return WANT_READ or WANT_WRITE and is retried
    // after poll.
    const int sock = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (sock < 0) continue;
    auto conn = std::make_shared<TConnection>();
    conn->sock = sock;
    int pipeFds[2];
    // Every `continue` below drops conn, whose destructor closes what it already owns.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) continue;  // conn closes the socket
    conn->wakeRead = pipeFds[0];
    conn->wakeWrite = pipeFds[1];
    conn->ssl.reset(SSL_new(FCtx));
    if (!conn->ssl) continue;
    SSL_set_fd(conn->ssl.get(), sock);
    // The worker sets this flag on exit so AcceptLoop can tell finished threads apart without
    // blocking on them.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(FMutex);
    // Reap the threads of connections that have ended.
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
      if (*it->done) {
        it->thread.join();
        it = FWorkers.erase(it);
      } else {
        ++it;
      }
    }
    FWorkers.push_back({std::thread([this, conn, done] {
                          Serve(conn);
                          *done = true;
                        }),
                        done});
  }
}

void TPushServer::Serve(std::shared_ptr<TConnection> conn) {
  SSL* ssl = conn->ssl.get();
  // Each wait is capped at 1000 ms so FStop is seen during a slow handshake.
  const auto handshakeEnd = TClock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs);
  for (;;) {
    const int r = SSL_accept(ssl);
    if (r == 1) break;
    const int err = SSL_get_error(ssl, r);
    const short events = err == SSL_ERROR_WANT_READ ? POLLIN : err == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (FStop || !events ||
        !WaitFor(conn->sock, events, std::min(RemainingMs(handshakeEnd), kPollStepMs * 5))) {
      // Empties this thread's OpenSSL error queue so stale entries do not affect later
      // SSL_get_error calls on it.
      ERR_clear_error();
      return;
    }
  }

  const auto loginEnd = TClock::now() + std::chrono::milliseconds(kLoginTimeoutMs);
  QByteArray lineBuffer;
  char buf[4096];
  while (!FStop && !conn->drop) {
    // Flushing at the top of every pass sends what Send, OnLogin and OnKeepAlive queued before the
    // next wait.
    if (!conn->Flush()) break;
    if (!conn->loggedIn && RemainingMs(loginEnd) == 0) break;
    // Decrypted bytes already buffered inside SSL do not make the socket readable, so poll is
    // skipped while any are pending.
    if (SSL_pending(ssl) == 0) {
      pollfd fds[2] = {{conn->sock, POLLIN, 0}, {conn->wakeRead, POLLIN, 0}};
      if (::poll(fds, 2, kPollStepMs) <= 0) continue;
      // Drained so the pipe does not stay readable; a wake-up exists only to bring the loop back
      // to Flush.
      if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(conn->wakeRead, drain, sizeof(drain)) > 0) {
        }
      }
      // Hang-up and error go on to SSL_read, so the close is seen there.
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    const int n = SSL_read(ssl, buf, sizeof(buf));
    if (n <= 0) {
      const int err = SSL_get_error(ssl, n);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
      break;  // closed or broken
    }
    lineBuffer.append(buf, n);
    // Handles every complete line in the buffer; a trailing CR is chopped, so both CR LF and a
    // lone LF end a line.
    for (int eol = static_cast<int>(lineBuffer.indexOf('\n')); eol >= 0;
         eol = static_cast<int>(lineBuffer.indexOf('\n'))) {
      QByteArray line = lineBuffer.left(eol);
      lineBuffer.remove(0, eol + 1);
      if (line.endsWith('\r')) line.chop(1);
      if (!conn->loggedIn) {
        // A line that fails to decode ends the connection. After login, only lines that are blank
        // once trimmed count as keep-alives, and other lines are ignored.
        const std::optional<QString> name = DecodeUtf7(line);
        if (!name) {
          conn->drop = true;  // not a login line: end the connection
          break;
        }
        conn->user = *name;
        conn->loggedIn = true;
        OnLogin(conn);
      } else if (line.trimmed().isEmpty()) {
        OnKeepAlive(*conn);
      }
    }
    // An unterminated remainder above 4096 bytes, for example 5000 bytes with no line feed, ends
    // the connection.
    if (lineBuffer.size() > kMaxLineBytes) break;
  }
  // Removed first so Send stops choosing this connection; the shutdown sends close_notify once and
  // does not wait for a reply.
  Forget(conn);
  SSL_shutdown(ssl);
  ERR_clear_error();
}

// Runs under the same lock as Send, so a message sent at login time either sits in the queue taken
// here or reaches the connection directly. The take also empties that user's queue.
void TPushServer::OnLogin(const std::shared_ptr<TConnection>& conn) {
  std::lock_guard<std::mutex> lock(FMutex);
  FConnections.push_back(conn);
  const QList<QByteArray> waiting = FQueued.take(conn->user);
  for (const QByteArray& bytes : waiting) conn->Enqueue(bytes);
}

void TPushServer::OnKeepAlive(TConnection& conn) {
  ++conn.keepAlives;
  switch (FEchoMode.load()) {
    case TEchoMode::None:
      break;
    case TEchoMode::Space:
      conn.Enqueue(" ");
      break;
    case TEchoMode::Newline:
      conn.Enqueue("\n");
      break;
    case TEchoMode::Alternate:
      // Example: echoCount 0, 1 and 2 give a blank, a line feed, then a blank.
      conn.Enqueue(conn.echoCount++ % 2 == 0 ? QByteArray(" ") : QByteArray("\n"));
      break;
  }
}

// Removes at most one entry; a connection that never logged in is not in the list and is left
// alone.
void TPushServer::Forget(const std::shared_ptr<TConnection>& conn) {
  std::lock_guard<std::mutex> lock(FMutex);
  for (auto it = FConnections.begin(); it != FConnections.end(); ++it)
    if (*it == conn) {
      FConnections.erase(it);
      return;
    }
}

// Bytes go out unframed, so callers frame them first. Queuing happens only when no connection was
// reached, and then 0 is returned.
int TPushServer::Send(const QString& user, const QByteArray& bytes, bool queue) {
  std::lock_guard<std::mutex> lock(FMutex);
  int reached = 0;
  for (const auto& conn : FConnections)
    if (conn->user == user) {
      conn->Enqueue(bytes);
      ++reached;
    }
  if (reached == 0 && queue) FQueued[user].append(bytes);
  return reached;
}

// Each marked connection's thread sees the flag at its next pass, woken by the pipe, and ends; the
// count covers logged-in connections only.
int TPushServer::Drop(const QString& user) {
  std::lock_guard<std::mutex> lock(FMutex);
  int dropped = 0;
  for (const auto& conn : FConnections)
    if (conn->user == user) {
      conn->drop = true;
      conn->Wake();
      ++dropped;
    }
  return dropped;
}

// Example: two connections of one user with 3 and 4 keep-alives give connections 2 and keepAlives
// 7.
QJsonObject TPushServer::Status() const {
  std::lock_guard<std::mutex> lock(FMutex);
  QJsonObject users;
  for (const auto& conn : FConnections) {
    QJsonObject u = users.value(conn->user).toObject();
    u.insert("connections", u.value("connections").toInt() + 1);
    u.insert("keepAlives", u.value("keepAlives").toInt() + conn->keepAlives.load());
    users.insert(conn->user, u);
  }
  QJsonObject queued;
  for (auto it = FQueued.begin(); it != FQueued.end(); ++it)
    queued.insert(it.key(), static_cast<int>(it->size()));
  return QJsonObject{{"users", users}, {"queued", queued}};
}

// Live connections and their already queued bytes stay as they are.
void TPushServer::Reset() {
  FEchoMode = TEchoMode::None;
  std::lock_guard<std::mutex> lock(FMutex);
  FQueued.clear();
}

}  // namespace zefo::refsvc
