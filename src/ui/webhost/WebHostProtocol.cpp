/*
 * Frames JSON objects as newline-ended lines and cuts received bytes back into them, skipping
 * lines that are no object and failing the stream for good on one that is too long.
 */
#include "ui/webhost/WebHostProtocol.h"

#include <QJsonDocument>

namespace zefo::webhost {

QByteArray Encode(const QJsonObject& message) {
  // Compact JSON escapes newlines inside strings, so the only newline is the one ending the line.
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

void TMessageReader::Append(const QByteArray& bytes) {
  if (!FFailed) FBuffer += bytes;
}

std::optional<QJsonObject> TMessageReader::Next() {
  while (!FFailed) {
    const qsizetype end = FBuffer.indexOf('\n', FScanned);
    if (end < 0) {
      // Remembered so the next call scans only bytes that arrived since.
      FScanned = FBuffer.size();
      if (FBuffer.size() > kMaxLine) {
        FFailed = true;
        FBuffer.clear();
      }
      return std::nullopt;
    }
    const QByteArray line = FBuffer.left(end);
    FBuffer.remove(0, end + 1);
    FScanned = 0;
    if (line.size() > kMaxLine) {
      FFailed = true;
      FBuffer.clear();
      return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) return document.object();
    ++FSkipped;
  }
  return std::nullopt;
}

}  // namespace zefo::webhost
