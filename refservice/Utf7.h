#pragma once
// UTF-7 (RFC 2152) decoding of the push login line.

#include <QByteArray>
#include <QString>
#include <optional>

namespace zefo::refsvc {

// The text of a UTF-7 byte string; nothing when it is not valid UTF-7.
[[nodiscard]] std::optional<QString> DecodeUtf7(const QByteArray& bytes);

}  // namespace zefo::refsvc
