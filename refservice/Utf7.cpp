#include "Utf7.h"

namespace zefo::refsvc {
namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<QString> DecodeUtf7(const QByteArray& bytes) {
  QString out;
  int i = 0;
  const int n = static_cast<int>(bytes.size());
  while (i < n) {
    const char c = bytes[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c != '+') {
      out.append(QLatin1Char(c));
      ++i;
      continue;
    }
    ++i;
    if (i < n && bytes[i] == '-') {  // "+-" is a plus sign
      out.append(QLatin1Char('+'));
      ++i;
      continue;
    }
    // A run of base64 holding UTF-16 code units, ended by "-" (absorbed) or
    // by any character outside the base64 alphabet.
    quint32 bits = 0;
    int bitCount = 0;
    while (i < n) {
      const int v = Base64Value(bytes[i]);
      if (v < 0) break;
      bits = (bits << 6) | static_cast<quint32>(v);
      bitCount += 6;
      if (bitCount >= 16) {
        bitCount -= 16;
        out.append(QChar(static_cast<char16_t>((bits >> bitCount) & 0xFFFF)));
      }
      ++i;
    }
    // Leftover bits are padding and must be zero.
    if (bitCount >= 6 || (bits & ((1u << bitCount) - 1)) != 0) return std::nullopt;
    if (i < n && bytes[i] == '-') ++i;
  }
  return out;
}

}  // namespace zefo::refsvc
