#pragma once
// The push connection's TLS channel over a POSIX TCP socket. Every wait is
// bounded and gives up early when the worker is asked to stop or the client
// quits. The server certificate is checked against the system trust store
// plus ZEFO_PUSH_CA_FILE and must name the host or IP connected to, unless
// ZEFO_PUSH_INSECURE=1 asks for the unchecked legacy handshake.

#include <QString>
#include <memory>

#include "net/push/PushFraming.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
struct addrinfo;

namespace zefo {

struct TSslCtxFree {
  void operator()(SSL_CTX* ctx) const;
};
struct TSslFree {
  void operator()(SSL* ssl) const;
};

class TPushTlsSocket : public IPushByteSource {
 public:
  TPushTlsSocket() = default;
  ~TPushTlsSocket() override;
  TPushTlsSocket(const TPushTlsSocket&) = delete;
  TPushTlsSocket& operator=(const TPushTlsSocket&) = delete;

  // TCP connect; false (logged) when no address answers in time.
  [[nodiscard]] bool Connect(const QString& host, int port, int timeoutMs);
  // TLS client handshake with the certificate checks; false (logged) on
  // any failure, a refused certificate included.
  [[nodiscard]] bool Handshake(const QString& host, int timeoutMs);
  // The number of bytes sent, or -1; all or nothing.
  [[nodiscard]] int Send(const QByteArray& bytes, int timeoutMs);
  TReadResult ReadChunk(int waitMs, QByteArray& chunk) override;
  int LastErrorCode() const override { return FLastError; }
  void Close();
  bool IsOpen() const { return FFd >= 0; }

 private:
  // Non-blocking connect of FFd to one address, bounded by timeoutMs.
  [[nodiscard]] bool ConnectOne(const addrinfo* ai, int timeoutMs);
  // Waits for the socket; false on time-out (FLastError set) or cancel.
  [[nodiscard]] bool WaitReady(short events, int timeoutMs, TReadResult* why);

  int FFd = -1;
  int FLastError = 0;
  std::unique_ptr<SSL_CTX, TSslCtxFree> FCtx;
  std::unique_ptr<SSL, TSslFree> FSsl;
};

// The worker was asked to stop, or the client is quitting: blocking reads
// give up.
bool PushWaitCancelled();

}  // namespace zefo
