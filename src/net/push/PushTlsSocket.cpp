/*
 * Opens, reads and writes the push connection's TLS channel on a non-blocking POSIX socket.
 * Connect resolves the host and tries each address in turn, Handshake then builds a fresh OpenSSL
 * context and session on that descriptor, and Send and ReadChunk use the session until Close
 * releases it. Every OpenSSL call that wants more I/O goes through WaitReady, which polls the
 * socket together with the query thread's wake descriptor, or in short slices elsewhere, and
 * checks for a stop before each poll. Each failure path records its code in FLastError, which
 * LastErrorCode reports to the framing layer.
 */
#include "net/push/PushTlsSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "net/QueryThread.h"
#include "net/WorkerRegistry.h"
#include "net/push/PushProtocol.h"
#include "shell/CommonLog.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {

// Without a wake descriptor each poll is capped at this many ms, so a stop is seen within about
// one slice.
constexpr int kPollSliceMs = 50;  // how soon a stop is noticed off a query thread
// A TLS record carries at most 16384 bytes of plaintext, so one read of this size can hold a whole
// record.
constexpr int kReadBufferSize = 16 * 1024;

// Writing to a socket the peer has closed raises SIGPIPE; the push thread
// blocks it around its writes and swallows one that became pending.
class TSigPipeGuard {
 public:
  // Whether SIGPIPE was already pending is noted before blocking, so the destructor only swallows
  // one raised inside the guarded scope.
  TSigPipeGuard() {
    sigemptyset(&FPipe);
    sigaddset(&FPipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    FWasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
  }
  ~TSigPipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    // A zero-timeout sigtimedwait takes the pending signal off the thread, so restoring the mask
    // does not deliver it.
    if (!FWasPending && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{0, 0};
      sigtimedwait(&FPipe, nullptr, &none);
    }
    // The previous mask is restored as it was, so a caller that already blocked SIGPIPE keeps it
    // blocked.
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TSigPipeGuard(const TSigPipeGuard&) = delete;
  TSigPipeGuard& operator=(const TSigPipeGuard&) = delete;

 private:
  sigset_t FPipe;
  sigset_t FOld;
  bool FWasPending = false;
};

// Drains this thread's OpenSSL error queue, so a second call returns empty text.
QString OpenSslErrors() {
  QStringList parts;
  while (const unsigned long e = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    parts << QString::fromLatin1(text);
  }
  return parts.join(QStringLiteral("; "));
}

// call_once logs the warning once per process, however many handshakes build a context.
void WarnInsecureOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    LogError(QStringLiteral(
        "TGetSockDataSSL: ZEFO_PUSH_INSECURE=1, the push server's certificate is not checked"));
  });
}

// A null context is returned as is, and Handshake reports it as a set-up failure. The insecure
// mode returns before any trust store is loaded. A failed system store or CA file is only logged,
// and verification still goes on with whatever did load.
std::unique_ptr<SSL_CTX, TSslCtxFree> MakeClientContext() {
  std::unique_ptr<SSL_CTX, TSslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return ctx;
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  if (ServiceConfig::PushInsecure()) {
    WarnInsecureOnce();
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    return ctx;
  }
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1)
    LogError(QStringLiteral("TGetSockDataSSL: system trust store not loaded: ") + OpenSslErrors());
  const QString caFile = ServiceConfig::PushCaFile();
  if (!caFile.isEmpty() &&
      SSL_CTX_load_verify_locations(ctx.get(), QFile::encodeName(caFile).constData(), nullptr) != 1)
    LogError(
        QStringLiteral("TGetSockDataSSL: cannot load ZEFO_PUSH_CA_FILE %1: %2").arg(caFile, OpenSslErrors()));
  // With peer verification and no callback, a chain that fails verification makes SSL_connect
  // fail.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  return ctx;
}

// The certificate must name what we connected to: the IP, or the host name.
bool ExpectPeer(SSL* ssl, const QString& host) {
  // A host that parses as an address is matched against the certificate's IP entries and gets no
  // SNI. A name is sent as SNI, and only SSL_set1_host decides the result.
  const QByteArray name = host.toUtf8();
  if (!QHostAddress(host).isNull())
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.constData()) == 1;
  SSL_set_tlsext_host_name(ssl, name.constData());
  return SSL_set1_host(ssl, name.constData()) == 1;
}

}  // namespace

void TSslCtxFree::operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
void TSslFree::operator()(SSL* ssl) const { SSL_free(ssl); }

bool PushWaitCancelled() {
  if (TWorkerRegistry::ShuttingDown()) return true;
  QThread* thread = QThread::currentThread();
  return thread && thread->isInterruptionRequested();
}

TPushTlsSocket::~TPushTlsSocket() { Close(); }

// A negative timeout counts as zero: one poll pass, then a time-out. The stop check comes first on
// every pass, so a stop during the wait is reported as Cancelled.
bool TPushTlsSocket::WaitReady(short events, int timeoutMs, TReadResult* why) {
  const QDeadlineTimer deadline(std::max(0, timeoutMs));
  // On a query thread the stop wakes the poll itself: the wait sleeps until
  // data, the stop or the deadline. Elsewhere it looks in slices.
  const auto* worker = qobject_cast<TQueryThread*>(QThread::currentThread());
  const int wakeFd = worker ? worker->WakeFd() : -1;
  for (;;) {
    if (PushWaitCancelled()) {
      FLastError = ECANCELED;
      if (why) *why = TReadResult::Cancelled;
      return false;
    }
    // The remaining time is taken afresh each pass, so a poll restarted after EINTR never extends
    // the deadline.
    const int left = int(deadline.remainingTime());
    pollfd p[2] = {{FFd, events, 0}, {wakeFd, POLLIN, 0}};
    // With no wake descriptor and 120 ms, the polls last 50, 50 and 20 ms before the deadline ends
    // the loop.
    const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, wakeFd >= 0 ? left : std::min(left, kPollSliceMs));
    if (r > 0 && p[1].revents) continue;  // the stop: reported above
    // Errors and hang-ups also end the wait here, and the next OpenSSL call reports them.
    if (r > 0) return true;  // readable, writable, or hung up: the next call tells
    if (r < 0 && errno != EINTR) {
      FLastError = errno;
      if (why) *why = TReadResult::Failed;
      return false;
    }
    // Reached after a poll that timed out or was interrupted.
    if (deadline.hasExpired()) {
      FLastError = push::kTimeoutCode;
      if (why) *why = TReadResult::TimedOut;
      return false;
    }
  }
}

bool TPushTlsSocket::ConnectOne(const addrinfo* ai, int timeoutMs) {
  // On a non-blocking socket connect usually returns EINPROGRESS. Completion shows as writability,
  // and SO_ERROR then gives the outcome.
  if (::connect(FFd, ai->ai_addr, ai->ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) {
    FLastError = errno;
    return false;
  }
  if (!WaitReady(POLLOUT, timeoutMs, nullptr)) return false;  // FLastError set
  int soError = 0;
  socklen_t len = sizeof soError;
  if (::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
  FLastError = soError;
  return soError == 0;
}

bool TPushTlsSocket::Connect(const QString& host, int port, int timeoutMs) {
  // Any earlier socket and session are released first.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const QByteArray service = QByteArray::number(port);
  const int gai = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
  // getaddrinfo codes are not errno values, so this failure is recorded as EHOSTUNREACH.
  if (gai != 0) {
    FLastError = EHOSTUNREACH;
    LogError(
        QStringLiteral("Socket connect failed: [%1] %2").arg(gai).arg(QString::fromUtf8(gai_strerror(gai))));
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  // Each address gets the full timeoutMs, so three unanswering addresses can take three times
  // that.
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    FFd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (FFd < 0) {
      FLastError = errno;
      continue;
    }
    if (ConnectOne(ai, timeoutMs)) {
      FLastError = 0;
      return true;
    }
    ::close(FFd);
    FFd = -1;
  }
  // The logged code is the one from the last address tried.
  LogError(QStringLiteral("Socket connect failed: [%1] %2")
               .arg(FLastError)
               .arg(QString::fromUtf8(std::strerror(FLastError))));
  return false;
}

bool TPushTlsSocket::Handshake(const QString& host, int timeoutMs) {
  // The queue is cleared so OpenSslErrors reports only this handshake's errors. A new context is
  // built on every call, which picks up changes to the insecure or CA settings.
  ERR_clear_error();
  FCtx = MakeClientContext();
  if (FCtx) FSsl.reset(SSL_new(FCtx.get()));
  if (!FSsl || SSL_set_fd(FSsl.get(), FFd) != 1 ||
      (!ServiceConfig::PushInsecure() && !ExpectPeer(FSsl.get(), host))) {
    FLastError = EPROTO;
    LogError(QStringLiteral("TGetSockDataSSL: TLS set-up failed: ") + OpenSslErrors());
    return false;
  }
  // One deadline covers all handshake rounds, not each wait.
  const QDeadlineTimer deadline(timeoutMs);
  TSigPipeGuard noSigPipe;
  for (;;) {
    const int r = SSL_connect(FSsl.get());
    if (r == 1) return true;
    const int e = SSL_get_error(FSsl.get(), r);
    // When the wait fails, FLastError already holds its time-out, cancel or poll code.
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) &&
        WaitReady(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, int(deadline.remainingTime()), nullptr))
      continue;
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      LogError(QStringLiteral("TGetSockDataSSL: TLS handshake gave up: [%1]").arg(FLastError));
      return false;
    }
    // The verify result separates a refused certificate from other protocol failures, and both are
    // recorded as EPROTO.
    const long verify = SSL_get_verify_result(FSsl.get());
    FLastError = EPROTO;
    if (verify != X509_V_OK) {
      LogError(QStringLiteral("TGetSockDataSSL: server certificate refused: %1")
                   .arg(QString::fromUtf8(X509_verify_cert_error_string(verify))));
    } else {
      LogError(QStringLiteral("TGetSockDataSSL: TLS handshake failed: ") + OpenSslErrors());
    }
    return false;
  }
}

int TPushTlsSocket::Send(const QByteArray& bytes, int timeoutMs) {
  // An empty send returns 0 even when there is no session. A missing session with data returns -1.
  if (!FSsl || bytes.isEmpty()) return bytes.isEmpty() ? 0 : -1;
  const QDeadlineTimer deadline(timeoutMs);
  TSigPipeGuard noSigPipe;
  for (;;) {
    // Clearing the queue and errno makes SSL_get_error and the SYSCALL errno reflect this write
    // only.
    ERR_clear_error();
    errno = 0;
    const int r = SSL_write(FSsl.get(), bytes.constData(), int(bytes.size()));
    if (r > 0) return r;
    const int e = SSL_get_error(FSsl.get(), r);
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) &&
        WaitReady(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, int(deadline.remainingTime()), nullptr))
      continue;
    // A syscall error with errno still zero is recorded as EPIPE.
    if (e == SSL_ERROR_SYSCALL) FLastError = errno ? errno : EPIPE;
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_SYSCALL) FLastError = EPROTO;
    // A zero from SSL_write is turned into -1.
    return r < 0 ? r : -1;
  }
}

TReadResult TPushTlsSocket::ReadChunk(int waitMs, QByteArray& chunk) {
  if (!FSsl) {
    FLastError = ENOTCONN;
    return TReadResult::Failed;
  }
  // A negative wait counts as zero, as in WaitReady.
  const QDeadlineTimer deadline(std::max(0, waitMs));
  char buffer[kReadBufferSize];
  for (;;) {
    ERR_clear_error();
    errno = 0;
    // One call returns the content of at most one TLS record: the chunk the
    // keep-alive echo filter looks at.
    const int r = SSL_read(FSsl.get(), buffer, sizeof buffer);
    if (r > 0) {
      chunk = QByteArray(buffer, r);
      return TReadResult::Ok;
    }
    const int e = SSL_get_error(FSsl.get(), r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      // WaitReady overwrites this with Cancelled, Failed or TimedOut.
      TReadResult why = TReadResult::TimedOut;
      if (!WaitReady(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, int(deadline.remainingTime()), &why))
        return why;
      continue;
    }
    // A close_notify, or end of stream without an errno, is an orderly close, recorded as
    // ECONNRESET.
    if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0)) {
      FLastError = ECONNRESET;
      return TReadResult::Closed;
    }
    FLastError = e == SSL_ERROR_SYSCALL ? errno : EPROTO;
    return TReadResult::Failed;
  }
}

void TPushTlsSocket::Close() {
  // One SSL_shutdown call sends close_notify without waiting for the reply. The session and
  // context are freed before the descriptor is closed, and FFd ends as -1, so a second Close does
  // nothing.
  if (FSsl && FFd >= 0) {
    TSigPipeGuard noSigPipe;
    SSL_shutdown(FSsl.get());  // best effort, the socket is non-blocking
  }
  FSsl.reset();
  FCtx.reset();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

}  // namespace zefo
