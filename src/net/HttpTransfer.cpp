/*
 * Runs one blocking libcurl easy transfer per HttpTransfer call. The options become a header list
 * and handle settings. Three callbacks share one TTransferState on the stack: WriteBody collects
 * or streams the body and enforces the size cap, ReadHeader keeps the last status line, and
 * OnTransferInfo checks for abort and stalls. After curl_easy_perform, the state and libcurl's
 * info are copied into the result, and the error text comes from the first cause that matches.
 * Per-class time limits live in atomics, so tests can change them while transfers run.
 */
#include "net/HttpTransfer.h"

#include <curl/curl.h>

#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace zefo {
namespace {

struct TCurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct TSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurlPtr = std::unique_ptr<CURL, TCurlDeleter>;
using TSlistPtr = std::unique_ptr<curl_slist, TSlistDeleter>;

// Service calls fail after 30 s without a moving byte or 120 s in all; downloads get the same
// stall limit but 10 minutes in all.
constexpr THttpLimits kServiceCallLimits{30 * 1000, 120 * 1000};
constexpr THttpLimits kDownloadLimits{30 * 1000, 10 * 60 * 1000};

// Function-local statics, so each atomic is built on first use from any thread; every class other
// than Download maps to the service limits.
std::atomic<THttpLimits>& Limits(THttpClass requestClass) {
  static std::atomic<THttpLimits> service{kServiceCallLimits};
  static std::atomic<THttpLimits> download{kDownloadLimits};
  return requestClass == THttpClass::Download ? download : service;
}

void GlobalInitOnce() {
  static std::once_flag once;
  // call_once lets the first caller run the global init while any concurrent callers wait until it
  // has finished, so no handle is made before it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State the libcurl callbacks share with the transfer.
struct TTransferState {
  // Points at the caller's options, which outlive every callback because HttpTransfer returns only
  // after curl_easy_perform.
  const THttpTransferOptions* options = nullptr;
  QByteArray body;
  int64_t received = 0;
  bool aborted = false;
  bool tooLarge = false;
  bool stalled = false;
  QByteArray statusLine;
  // Bytes moved so far (both ways) and when that last changed.
  curl_off_t moved = -1;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TTransferState*>(user);
  const size_t bytes = size * count;
  const int64_t cap = state->options->maxBodySize;
  // The cap is checked before counting: with a cap of 100, 80 bytes received and a 30-byte piece,
  // tooLarge is set and received stays 80.
  if (cap > 0 && state->received + static_cast<int64_t>(bytes) > cap) {
    state->tooLarge = true;
    return 0;  // anything short of `bytes` stops the transfer
  }
  // Counted also when onData takes the piece, so result.received is right for streamed downloads.
  state->received += static_cast<int64_t>(bytes);
  if (state->options->onData) {
    if (!state->options->onData(data, bytes)) {
      state->aborted = true;
      return 0;
    }
  } else {
    // Without onData the piece is kept in memory and moved into result.body only on success.
    state->body.append(data, static_cast<qsizetype>(bytes));
  }
  return bytes;
}

size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TTransferState*>(user);
  const size_t bytes = size * count;
  QByteArray line(data, static_cast<qsizetype>(bytes));
  // Every header line passes here, including those of each redirect hop, so the last "HTTP/" line
  // kept belongs to the final reply.
  if (line.startsWith("HTTP/")) state->statusLine = line.trimmed();
  return bytes;
}

// libcurl calls this at least once a second, also while nothing arrives.
int OnTransferInfo(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t sent) {
  auto* state = static_cast<TTransferState*>(user);
  if (state->options->shouldAbort && state->options->shouldAbort()) {
    state->aborted = true;
    return 1;
  }
  const auto clock = std::chrono::steady_clock::now();
  // now + sent changes whenever a byte moves either way; moved starts at -1, so the first call
  // always records a move.
  if (now + sent != state->moved) {
    state->moved = now + sent;
    state->lastMove = clock;
  } else if (const int stallMs = state->options->limits.stallMs;
             stallMs > 0 && clock - state->lastMove > std::chrono::milliseconds(stallMs)) {
    state->stalled = true;
    return 1;
  }
  // Reported only once body bytes arrived; total is 0 while the size is unknown.
  if (state->options->onProgress && now > 0) state->options->onProgress(now, total);
  return 0;
}

TSlistPtr BuildHeaders(const THttpTransferOptions& options, bool sendsBody) {
  curl_slist* list = nullptr;
  auto add = [&list](const QByteArray& line) {
    curl_slist* next = curl_slist_append(list, line.constData());
    // A failed append returns null; keeping the old list drops only that one header instead of the
    // whole list.
    if (next) list = next;
  };
  for (const auto& [name, value] : options.headers) {
    if (value.isEmpty()) continue;
    // A line break in a value would start a header of its own.
    QByteArray clean = value;
    clean.replace('\r', "").replace('\n', "").replace('\0', "");
    add(name + ": " + clean);
  }
  if (sendsBody) {
    // Without a type of ours libcurl would claim a form body; say nothing then.
    add(options.contentType.isEmpty() ? QByteArray("Content-Type:") : "Content-Type: " + options.contentType);
  }
  add("Expect:");  // no 100-continue round trip for large bodies
  return TSlistPtr(list);
}

}  // namespace

// Read atomically, so a limit stored by SetHttpLimitsForTesting is seen by options built after it.
THttpLimits HttpLimits(THttpClass requestClass) { return Limits(requestClass).load(); }

void SetHttpLimitsForTesting(THttpClass requestClass, THttpLimits limits) {
  Limits(requestClass).store(limits);
}

void ResetHttpLimitsForTesting() {
  Limits(THttpClass::ServiceCall).store(kServiceCallLimits);
  Limits(THttpClass::Download).store(kDownloadLimits);
}

THttpTransferResult HttpTransfer(const THttpTransferOptions& options) {
  GlobalInitOnce();
  THttpTransferResult result;
  // TCurlPtr frees the handle on every return path below.
  TCurlPtr curl(curl_easy_init());
  if (!curl) {
    result.error = QStringLiteral("libcurl could not create a handle");
    return result;
  }
  CURL* h = curl.get();
  TTransferState state;
  state.options = &options;

  // The address is handed to libcurl as UTF-8 with unsafe bytes percent-encoded.
  const QByteArray url = EncodeUnsafeUrlChars(options.url).toUtf8();
  // Every verb other than GET sends options.body, even an empty one.
  const bool sendsBody = options.method != THttpVerb::Get;
  TSlistPtr headers = BuildHeaders(options, sendsBody);
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  // Only http and https are allowed, for the first request and for every redirect target, so a
  // Location header cannot switch to another scheme.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kHttpConnectTimeoutMs);
  // Keeps libcurl from using signals, which several threads running transfers at once require.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A peer that stops sending, or a connection that silently died, must
  // not hold a worker for ever: the stall is watched in OnTransferInfo.
  if (options.limits.totalMs > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.limits.totalMs));
  // Keep-alive probes start after 30 s idle and repeat every 15 s, so a silently dead connection
  // is noticed.
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 30L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 15L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);  // status >= 400: no body, failure
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ReadHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
  // Lets libcurl refuse a reply that announces a larger length; WriteBody still enforces the cap
  // on what actually arrives.
  if (options.maxBodySize > 0) {
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodySize));
  }
  if (sendsBody) {
    // libcurl does not copy POSTFIELDS, so options.body must stay unchanged until perform returns.
    // The explicit size also allows a zero-byte body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, options.body.constData());
    // PUT goes out as a POST with the verb replaced, so its body is sent the same way.
    if (options.method == THttpVerb::Put) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
  }

  const CURLcode code = curl_easy_perform(h);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.statusLine = QString::fromLatin1(state.statusLine);
  char* type = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = type;
  curl_off_t length = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    result.contentLength = length;
  }
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    result.effectiveUrl = QString::fromUtf8(effective);
  }
  result.received = state.received;
  result.aborted = state.aborted;
  // Merges the cap hit in WriteBody with libcurl's own refusal of an announced length.
  result.tooLarge = state.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
  result.timedOut = state.stalled || code == CURLE_OPERATION_TIMEDOUT;

  // Success needs both a clean transfer and a status below 400.
  if (code == CURLE_OK && status < 400) {
    result.ok = true;
    result.body = std::move(state.body);
    return result;
  }
  // Causes are checked from most specific to least: size cap, stall, abort, a bad status without a
  // libcurl error, then libcurl's own text (which covers the overall time-out).
  if (result.tooLarge) {
    result.error = QStringLiteral("reply larger than %1 bytes").arg(options.maxBodySize);
  } else if (state.stalled) {
    result.error = QStringLiteral("nothing received for %1 ms").arg(options.limits.stallMs);
  } else if (result.aborted) {
    result.error = QStringLiteral("transfer aborted");
  } else if (code == CURLE_OK) {
    result.error = QStringLiteral("HTTP status %1").arg(status);
  } else {
    // libcurl fills errorText for most failures; when it stays empty, the generic text of the code
    // is used.
    result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
  }
  return result;
}

QString EncodeUnsafeUrlChars(const QString& url) {
  const QByteArray utf8 = url.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  static const char kHex[] = "0123456789ABCDEF";
  // Works on UTF-8 bytes: 'é' (C3 A9) becomes %C3%A9 and a space %20, while '%', '?' and '&' are
  // kept, so an address that is already encoded is not encoded twice.
  for (const char ch : utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\' || ch == '^' ||
        ch == '`' || ch == '{' || ch == '|' || ch == '}') {
      out.append('%');
      out.append(kHex[byte >> 4]);
      out.append(kHex[byte & 0x0F]);
    } else {
      out.append(ch);
    }
  }
  // The output holds only ASCII bytes at this point, so Latin-1 decoding loses nothing.
  return QString::fromLatin1(out);
}

QByteArray EncodeFormFields(const std::vector<std::pair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body.append('&');
    // Every byte outside letters, digits and -._~ is encoded, so a space becomes %20 rather than
    // '+': fields {"a b","x&y"} give a%20b=x%26y.
    body.append(QUrl::toPercentEncoding(name));
    body.append('=');
    body.append(QUrl::toPercentEncoding(value));
  }
  return body;
}

}  // namespace zefo
