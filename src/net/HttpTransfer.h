#pragma once
// One blocking HTTP transfer over libcurl, shared by the request framework
// and the downloader. Redirects are followed, the connect time-out is
// 15000 ms, and any status of 400 or above, a refused connection, a time-out,
// an abort or a body over the size cap is a failure.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zefo {

enum class THttpVerb { Get, Post, Put };

inline constexpr long kHttpConnectTimeoutMs = 15000;
inline constexpr int64_t kHttpDefaultMaxBody = 64LL * 1024 * 1024;

// How long a transfer may take: no byte moving either way for stallMs, or
// more than totalMs in all, fails it (the caller's usual retry follows).
// 0 = no such limit. A stall is noticed within about a second.
struct THttpLimits {
  int stallMs = 0;
  int totalMs = 0;
};
// Service calls carry small replies; downloads may be large and slow.
enum class THttpClass { ServiceCall, Download };
THttpLimits HttpLimits(THttpClass requestClass);
// Tests only: shorter limits for a class.
void SetHttpLimitsForTesting(THttpClass requestClass, THttpLimits limits);
void ResetHttpLimitsForTesting();

struct THttpTransferOptions {
  THttpVerb method = THttpVerb::Get;
  QString url;
  // Sent in this order; a header with an empty value is not sent.
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;                            // POST/PUT only
  QByteArray contentType;                     // sent as Content-Type when the body is sent
  int64_t maxBodySize = kHttpDefaultMaxBody;  // <= 0: no cap
  THttpLimits limits = HttpLimits(THttpClass::ServiceCall);
  // Asked while the transfer runs; true aborts it (shutdown, cancel).
  std::function<bool()> shouldAbort;
  // Received bytes and announced total (0 when unknown).
  std::function<void(int64_t received, int64_t total)> onProgress;
  // Optional: called with each piece of the body instead of collecting it in
  // THttpTransferResult::body (downloads straight to a file). Returning false
  // aborts the transfer.
  std::function<bool(const char* data, size_t size)> onData;
};

struct THttpTransferResult {
  bool ok = false;
  long status = 0;             // last HTTP status, 0 when none arrived
  bool aborted = false;        // shouldAbort or onData stopped it
  bool tooLarge = false;       // the body went over maxBodySize
  bool timedOut = false;       // a stall or the overall limit ended it
  QString error;               // libcurl's text or our reason; empty when ok
  QString statusLine;          // last status line, e.g. "HTTP/1.1 404 Not Found"
  QByteArray body;             // empty when onData was given
  QByteArray contentType;      // Content-Type of the final reply
  int64_t contentLength = -1;  // announced length of the final reply, -1 unknown
  int64_t received = 0;        // body bytes received
  QString effectiveUrl;        // address after redirects
};

// Blocking; call from a worker thread. Safe to call from several threads at
// once (each call has its own handle).
[[nodiscard]] THttpTransferResult HttpTransfer(const THttpTransferOptions& options);

// Makes an address libcurl accepts: characters an address cannot carry
// (blanks, controls, non-ASCII) are percent-encoded as UTF-8; everything
// else, including '%', is left as it is.
QString EncodeUnsafeUrlChars(const QString& url);

// Form body "application/x-www-form-urlencoded": values percent-encoded
// from UTF-8, fields in list order.
QByteArray EncodeFormFields(const std::vector<std::pair<QString, QString>>& fields);

inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

}  // namespace zefo
