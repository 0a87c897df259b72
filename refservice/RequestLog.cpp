/*
 * Keeps a capped list of request records and a map of failures to inject, keyed by path pattern,
 * both behind one mutex. The control interface reads, clears or fills them. TakeFailure hands out
 * one use of a matching failure per request.
 */
#include "RequestLog.h"

namespace zefo::refsvc {

namespace {
// FromJson rejects any kind not listed here.
const QStringList kKinds = {"status", "delay", "malformed", "truncated", "stall", "close", "body"};
constexpr int kMaxRecords = 10000;  // a long demo run must not grow without bound
}  // namespace

QJsonObject TRecord::ToJson() const {
  QJsonArray hs;
  for (const auto& h : headers)
    hs.append(QJsonArray{QString::fromUtf8(h.first), QString::fromUtf8(h.second)});
  return QJsonObject{{"method", method},
                     {"path", path},
                     {"query", query},
                     {"headers", hs},
                     {"body", QString::fromUtf8(body)},
                     {"bodyBase64", QString::fromLatin1(body.toBase64())},
                     {"status", status},
                     {"verdict", verdict},
                     {"injected", injected}};
}

// Defaults: status 500, no delay, one use; bodyBase64 wins over body when both are given.
std::optional<TFailure> TFailure::FromJson(const QJsonObject& o, QString* error) {
  TFailure f;
  f.kind = o.value("kind").toString();
  if (!kKinds.contains(f.kind)) {
    *error = QStringLiteral("unknown kind");
    return std::nullopt;
  }
  f.status = o.value("status").toInt(500);
  f.delayMs = o.value("delayMs").toInt(0);
  f.count = o.value("count").toInt(1);
  if (o.contains("bodyBase64"))
    f.body = QByteArray::fromBase64(o.value("bodyBase64").toString().toLatin1());
  else
    f.body = o.value("body").toString().toUtf8();
  // A count of 0 or below -1 is rejected, since -1 alone means unlimited uses.
  if (f.status < 100 || f.status > 599 || f.delayMs < 0 || f.delayMs > 600000 || f.count == 0 ||
      f.count < -1) {
    *error = QStringLiteral("bad value");
    return std::nullopt;
  }
  return f;
}

void TRequestLog::Add(TRecord record) {
  std::lock_guard<std::mutex> lock(FMutex);
  // At 10000 records the oldest is dropped before each append.
  if (FRecords.size() >= kMaxRecords) FRecords.removeFirst();
  FRecords.append(std::move(record));
}

QJsonArray TRequestLog::ToJson() const {
  std::lock_guard<std::mutex> lock(FMutex);
  QJsonArray list;
  for (const TRecord& r : FRecords) list.append(r.ToJson());
  return list;
}

void TRequestLog::Clear() {
  std::lock_guard<std::mutex> lock(FMutex);
  FRecords.clear();
}

void TRequestLog::Inject(const QString& path, const TFailure& failure) {
  std::lock_guard<std::mutex> lock(FMutex);
  // A later failure replaces any failure already set for the same key.
  FFailures.insert(path, failure);
}

std::optional<TFailure> TRequestLog::TakeFailure(const QString& path) {
  std::lock_guard<std::mutex> lock(FMutex);
  for (auto it = FFailures.begin(); it != FFailures.end(); ++it) {
    const QString& key = it.key();
    const bool match = key.endsWith(QLatin1Char('*')) ? path.startsWith(key.chopped(1)) : path == key;
    if (!match) continue;
    TFailure f = it.value();
    if (it->count > 0 && --it->count == 0) FFailures.erase(it);
    return f;
  }
  return std::nullopt;
}

void TRequestLog::ClearFailures() {
  std::lock_guard<std::mutex> lock(FMutex);
  FFailures.clear();
}

}  // namespace zefo::refsvc
