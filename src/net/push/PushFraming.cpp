/*
 * Splits the push stream into messages: each is a big-endian length built from four bytes,
 * followed by that many bytes of UTF-8 text. ReadSome serves bytes from one buffered chunk at a
 * time, refilling it from FSource and skipping one-byte keep-alive echoes. NextMessage reads the
 * length one byte at a time, then the payload, and maps the outcome to a result code: 1 for a
 * message or an idle wait, otherwise the cycle's default.
 */
#include "net/push/PushFraming.h"

#include <QDeadlineTimer>
#include <QStringDecoder>

#include "net/push/PushProtocol.h"
#include "shell/CommonLog.h"

namespace zefo {

bool DropKeepAliveEcho(const QByteArray& chunk) {
  // Only a chunk of exactly one space or newline counts as an echo; a longer chunk containing
  // those bytes is kept whole.
  return chunk.size() == 1 && (chunk[0] == ' ' || chunk[0] == '\n');
}

QString DecodePushPayload(const QByteArray& payload) {
  // The text stops at the first NUL byte. Invalid UTF-8 yields an empty string, which routing then
  // drops.
  const qsizetype zero = payload.indexOf('\0');
  const QByteArray bytes = zero < 0 ? payload : payload.left(zero);
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return QString();
  return text;
}

TReadResult TPushFrameReader::ReadSome(int maxBytes, int waitMs, QByteArray& out, int& count) {
  count = 0;
  const QDeadlineTimer deadline(waitMs);
  while (FPos >= FBuffer.size()) {
    FBuffer.clear();
    FPos = 0;
    const int left = int(deadline.remainingTime());
    // Fires only for a positive waitMs. For a negative waitMs the deadline never expires, and
    // ReadChunk receives -1.
    if (left <= 0 && waitMs > 0) return TReadResult::TimedOut;
    QByteArray chunk;
    const TReadResult result = FSource.ReadChunk(left, chunk);
    if (result != TReadResult::Ok) return result;
    // An echo leaves the buffer empty, so the loop reads again under the same deadline.
    if (!DropKeepAliveEcho(chunk)) FBuffer = std::move(chunk);
  }
  // Read from an offset: a record holding many messages is not moved for
  // each byte taken.
  count = int(std::min<qsizetype>(maxBytes, FBuffer.size() - FPos));
  out.append(FBuffer.constData() + FPos, count);
  FPos += count;
  return TReadResult::Ok;
}

TPushCycle TPushFrameReader::NextMessage(int lengthWaitMs, int payloadWaitMs) {
  TPushCycle cycle;
  LogMedium(QStringLiteral("TGetSockDataSSL.Get: Recv"));
  QByteArray lengthBytes;
  TReadResult result = TReadResult::Ok;
  int count = 0;
  while (lengthBytes.size() < push::kLengthBytes) {
    // One byte per call, so the length never takes payload bytes. Each call builds its own
    // deadline, so the wait restarts for every byte.
    result = ReadSome(1, lengthWaitMs, lengthBytes, count);
    if (result != TReadResult::Ok) break;
  }
  qint32 length = 0;
  if (lengthBytes.size() == push::kLengthBytes) {
    const auto* b = reinterpret_cast<const uchar*>(lengthBytes.constData());
    length = qint32((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]));
  }
  LogMedium(QString::asprintf("TGetSockDataSSL.Get: Length=%d", length));

  // Zero covers both an incomplete length and a length that really is zero.
  if (length == 0) {
    const int code = result == TReadResult::Ok         ? 0
                     : result == TReadResult::TimedOut ? push::kTimeoutCode
                                                       : FSource.LastErrorCode();
    LogError(QString::number(code));
    // Silence before a message starts only means nothing was pushed; a
    // length cut off half-way would leave the framing out of step.
    const bool nothingStarted = lengthBytes.isEmpty();
    // A timeout with no length bytes read gives code 1 and an empty text, an idle cycle. Two bytes
    // read before the timeout keep the default code, and the connection ends.
    if (nothingStarted && (result == TReadResult::TimedOut || result == TReadResult::Cancelled))
      cycle.resultCode = 1;
    return cycle;
  }
  // A length with the top byte set, such as 0x80000000, becomes negative as qint32 and is refused
  // here.
  if (length < 0 || length > push::kMaxPayload) {
    LogError(QString::asprintf("TGetSockDataSSL.Get: (%.8X) out of bounds.", quint32(length)));
    return cycle;
  }

  QByteArray payload;
  payload.reserve(length + 1);
  while (payload.size() < length) {
    result = ReadSome(length - int(payload.size()), payloadWaitMs, payload, count);
    LogHigh(QString::asprintf("TGetSockDataSSL.Get: recv %d", count));
    // A payload cut short loses the stream position, so the cycle ends with the default code.
    if (result != TReadResult::Ok || count <= 0) {
      LogError(QStringLiteral("Recev RcvLen <= 0"));
      return cycle;
    }
  }
  cycle.text = DecodePushPayload(payload);
  LogHigh(QStringLiteral("TGetSockDataSSL.Get=>"));
  LogLow(cycle.text);
  LogHigh(QStringLiteral("Leave TGetSockDataSSL.Get"));
  cycle.resultCode = 1;
  return cycle;
}

}  // namespace zefo
