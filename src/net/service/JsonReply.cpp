/*
 * Reads the service's JSON replies: parsing the text into an object, testing the success code, and
 * turning members into text.
 */
#include "net/service/JsonReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "net/service/NetProtocol.h"

namespace zefo {

std::optional<QJsonObject> ReplyObject(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  // A valid document whose top level is an array also gives nothing.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

bool IsSuccessReply(const QJsonObject& reply) {
  const QJsonValue code = reply.value(QLatin1String(proto::kFieldCode));
  // Only a numeric code equal to 1 counts as success.
  return code.isDouble() && code.toDouble() == proto::kCodeSuccess;
}

QString JsonText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers below 2^53 are exact as integers.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(static_cast<qint64>(d));
      // Other numbers use 17 significant digits: 0.1 gives "0.10000000000000001".
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
      return {};
  }
}

}  // namespace zefo
