#pragma once
// Reading length-prefixed messages from a stream of received chunks. The
// source is the TLS socket in the product and a scripted byte list in tests
// and the fuzzer.

#include <QByteArray>
#include <QString>

namespace zefo {

enum class TReadResult {
  Ok,         // a chunk arrived
  TimedOut,   // nothing arrived within the wait
  Closed,     // the peer closed the connection
  Failed,     // the connection broke
  Cancelled,  // the thread was asked to stop or the client is quitting
};

class IPushByteSource {
 public:
  virtual ~IPushByteSource() = default;
  // Waits at most waitMs for the next chunk as it was received.
  virtual TReadResult ReadChunk(int waitMs, QByteArray& chunk) = 0;
  // The code of the last failure (push::kTimeoutCode after a time-out).
  virtual int LastErrorCode() const = 0;
};

// The server answers keep-alives with a lone blank or a lone line feed.
// True when the chunk is such an echo: it takes no part in the framing.
[[nodiscard]] bool DropKeepAliveEcho(const QByteArray& chunk);

// The payload as text: UTF-8 up to the first zero byte; invalid UTF-8
// gives an empty text.
QString DecodePushPayload(const QByteArray& payload);

// One read cycle's outcome, as the looping thread sees it.
struct TPushCycle {
  int resultCode = -1;  // 1: go on (text may be empty); -1: connection over
  QString text;
};

class TPushFrameReader {
 public:
  explicit TPushFrameReader(IPushByteSource& source) : FSource(source) {}

  // Reads the next message: each length byte waits at most lengthWaitMs,
  // each payload read at most payloadWaitMs. Nothing arriving before the
  // first length byte is an empty cycle; every other fault ends the
  // connection.
  TPushCycle NextMessage(int lengthWaitMs, int payloadWaitMs);

  // Forgets bytes received but not yet read (a new connection).
  void Clear() {
    FBuffer.clear();
    FPos = 0;
  }
  int Buffered() const { return int(FBuffer.size() - FPos); }

 private:
  // Up to maxBytes of what has arrived, appended to out; waits for a chunk
  // only when nothing is buffered.
  TReadResult ReadSome(int maxBytes, int waitMs, QByteArray& out, int& count);

  IPushByteSource& FSource;
  QByteArray FBuffer;  // the record being read, from FPos on
  qsizetype FPos = 0;
};

}  // namespace zefo
