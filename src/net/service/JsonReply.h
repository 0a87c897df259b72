#pragma once
// Reading the service's JSON replies: the envelope ("code", "message",
// "result") and members read as text.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zefo {

// The object of a reply text; nothing for an empty text or one that is not
// a JSON object.
[[nodiscard]] std::optional<QJsonObject> ReplyObject(const QString& text);

// "code" is the number 1 (a text "1" is not).
[[nodiscard]] bool IsSuccessReply(const QJsonObject& reply);

// A member as text: strings as they are, whole numbers as integers, other
// numbers in full precision, true and false, arrays and objects as compact
// JSON; null and absent members give empty text.
[[nodiscard]] QString JsonText(const QJsonValue& value);

}  // namespace zefo
