/*
 * Serves HTTP through cpp-httplib's request processing, but over a buffered socket stream of its
 * own that records every byte the parser consumes. For each request on a connection,
 * process_and_close_socket clears that record and points the thread-local tCurrent at the stream
 * until process_request returns. CurrentRaw and DropCurrentConnection read only that pointer, so
 * they act only inside a handler running on that connection's thread.
 */
#include "TapServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zefo::refsvc {
namespace {

// Each socket wait lasts at most 5 s, an idle connection closes after 5 s, and one connection
// serves at most 100 requests.
constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kKeepAliveMs = 5000;
constexpr int kMaxRequestsPerConnection = 100;

// Retries when a signal interrupts poll; true only when the socket became ready within timeoutMs.
bool PollSocket(int sock, short events, int timeoutMs) {
  pollfd p{sock, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

// A failed lookup leaves ip and port as they were; an address family other than IPv4 or IPv6 gives
// an empty ip and leaves port untouched.
void AddressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  const int r = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                     : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

// A buffered socket stream that copies every byte handed to the parser.
class TTapStream : public httplib::Stream {
 public:
  explicit TTapStream(int sock) : FSock(sock) {}

  // Buffered bytes count as readable without polling, since poll cannot see data already taken off
  // the socket.
  bool is_readable() const override { return Buffered() || PollSocket(FSock, POLLIN, kReadTimeoutMs); }
  bool is_writable() const override { return PollSocket(FSock, POLLOUT, kWriteTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override {
    // The buffer is refilled only when empty, so one read returns at most one recv's worth; peer
    // close (0) and recv errors pass through, and a poll timeout gives -1.
    if (!Buffered()) {
      if (!PollSocket(FSock, POLLIN, kReadTimeoutMs)) return -1;
      const ssize_t n = ::recv(FSock, FBuffer, sizeof(FBuffer), 0);
      if (n <= 0) return n;
      FBegin = 0;
      FEnd = static_cast<size_t>(n);
    }
    const size_t count = std::min(size, FEnd - FBegin);
    std::memcpy(ptr, FBuffer + FBegin, count);
    FBegin += count;
    // Bytes of a pipelined next request stay buffered here and enter that request's record, after
    // ClearRaw.
    FRaw.append(ptr, static_cast<qsizetype>(count));
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
    return ::send(FSock, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, false, ip, port); }
  socket_t socket() const override { return FSock; }

  bool Buffered() const { return FBegin < FEnd; }
  const QByteArray& Raw() const { return FRaw; }
  void ClearRaw() { FRaw.clear(); }

 private:
  int FSock;
  char FBuffer[4096];
  size_t FBegin = 0, FEnd = 0;
  QByteArray FRaw;
};

thread_local TTapStream* tCurrent = nullptr;

}  // namespace

QByteArray TTapServer::CurrentRaw() { return tCurrent ? tCurrent->Raw() : QByteArray(); }

void TTapServer::DropCurrentConnection() {
  // Shutdown rather than close: process_and_close_socket still closes the descriptor, while
  // further reads and writes on it fail, so no reply goes out.
  if (tCurrent) ::shutdown(tCurrent->socket(), SHUT_RDWR);
}

bool TTapServer::process_and_close_socket(socket_t sock) {
  TTapStream stream(sock);
  for (int count = 0; count < kMaxRequestsPerConnection; ++count) {
    // Wait for the next request in short steps so a stop is noticed.
    bool ready = stream.Buffered();
    // Polls in 100 ms steps up to kKeepAliveMs, leaving early once svr_sock_ holds no listening
    // socket.
    for (int waited = 0; !ready && waited < kKeepAliveMs && svr_sock_ != INVALID_SOCKET; waited += 100)
      ready = PollSocket(sock, POLLIN, 100);
    if (!ready) break;
    stream.ClearRaw();
    tCurrent = &stream;
    bool closed = false;
    // The last allowed request is marked as the connection's last; closed reports that the request
    // itself ended the connection.
    const bool ok = process_request(stream, count + 1 == kMaxRequestsPerConnection, closed, nullptr);
    tCurrent = nullptr;
    if (!ok || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace zefo::refsvc
