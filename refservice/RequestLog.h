#pragma once
// The record of every request the service received, and the failures the
// control interface asked it to answer with instead of the normal reply.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <mutex>
#include <optional>

#include "Signing.h"

namespace zefo::refsvc {

struct TRecord {
  QString method, path, query;
  THeaderList headers;  // in the order received
  QByteArray body;
  int status = 0;    // 0 when the connection was dropped without a reply
  QString verdict;   // signature verdict, or "unsigned"
  QString injected;  // failure kind applied, if any
  QJsonObject ToJson() const;
};

struct TFailure {
  QString kind;  // "status", "delay", "malformed", "truncated", "stall", "close", "body"
  int status = 500;
  int delayMs = 0;
  QByteArray body;
  int count = 1;  // -1: until reset
  [[nodiscard]] static std::optional<TFailure> FromJson(const QJsonObject& o, QString* error);
};

class TRequestLog {
 public:
  void Add(TRecord record);
  QJsonArray ToJson() const;
  void Clear();

  // A path is matched exactly, or by prefix when the key ends in "*".
  void Inject(const QString& path, const TFailure& failure);
  std::optional<TFailure> TakeFailure(const QString& path);
  void ClearFailures();

 private:
  mutable std::mutex FMutex;
  QList<TRecord> FRecords;
  QMap<QString, TFailure> FFailures;
};

}  // namespace zefo::refsvc
