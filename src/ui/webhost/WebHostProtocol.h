#pragma once
// What the client and its web host process say to each other over their
// socket: one compact JSON object per line, {"op": ..., "id": view, ...}.
//
// Client to host: "view" (id, kind "web"|"play", parent window, w, h),
// "size" (w, h), "load" (url), "scroll" (on), "header" (name, value),
// "open" (url, video), "mode" (mode, page), "blank", "reload", "drop",
// "quit". Host to client: "url" (url: the page shown), "call" (fn, text:
// a page's call through window.external), "address" (url), "complete" (ok),
// "pressed" (the view was pressed and took the keyboard).

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace zefo::webhost {

// The longest line either side accepts: a login result or a page's text is
// far smaller.
constexpr qsizetype kMaxLine = 4 * 1024 * 1024;

QByteArray Encode(const QJsonObject& message);

// Cuts the bytes received into messages. A line that is no JSON object is
// skipped; a line longer than kMaxLine fails the stream (the peer is not
// what it should be).
class TMessageReader {
 public:
  void Append(const QByteArray& bytes);
  std::optional<QJsonObject> Next();
  bool Failed() const { return FFailed; }
  // Lines skipped so far.
  int Skipped() const { return FSkipped; }

 private:
  QByteArray FBuffer;
  qsizetype FScanned = 0;  // bytes of FBuffer known to hold no line end
  bool FFailed = false;
  int FSkipped = 0;
};

}  // namespace zefo::webhost
