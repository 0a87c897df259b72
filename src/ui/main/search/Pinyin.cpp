#include "ui/main/search/Pinyin.h"

#include <iconv.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <string>

#include "ui/main/search/PinyinTable.h"

namespace zefo {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One UTF-8 to GBK converter per thread: opening one costs far more than a
// name's conversion, and a converter must not be shared between threads.
class TGbkConverter {
 public:
  TGbkConverter() : FCd(iconv_open("GBK", "UTF-8")) {}
  ~TGbkConverter() {
    if (FCd != kNoConverter) iconv_close(FCd);
  }
  TGbkConverter(const TGbkConverter&) = delete;
  TGbkConverter& operator=(const TGbkConverter&) = delete;

  // False when some character has no GBK code (or the text is not UTF-8).
  bool Convert(QByteArray utf8, std::string* gbk) {
    gbk->clear();
    if (FCd == kNoConverter) return false;
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    char* in = utf8.data();
    size_t inLeft = static_cast<size_t>(utf8.size());
    // A character GBK holds never takes more bytes there than in UTF-8.
    gbk->resize(inLeft + 8);
    size_t done = 0;
    for (;;) {
      char* out = gbk->data() + done;
      size_t outLeft = gbk->size() - done;
      // GBK keeps no shift state, so nothing is left to flush at the end.
      const size_t r = iconv(FCd, &in, &inLeft, &out, &outLeft);
      done = gbk->size() - outLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno != E2BIG) return false;
      gbk->resize(gbk->size() * 2);
    }
    gbk->resize(done);
    return true;
  }

 private:
  iconv_t FCd;
};

// Row 0xA2: the numbered symbols by runs of trail bytes, each run counting from 1.
struct TNumberRun {
  unsigned char first;
  unsigned char last;
};
constexpr TNumberRun kNumberRuns[] = {
    {0xA1, 0xAA},  // small Roman numerals
    {0xB1, 0xC4},  // numbers with full stop
    {0xC5, 0xD8},  // parenthesised numbers
    {0xD9, 0xE2},  // circled numbers
    {0xE5, 0xEE},  // parenthesised ideographic numbers
    {0xF1, 0xFC},  // Roman numerals
};

// Row 0xA6: the Greek alphabet (capitals from 0xA1, small letters from 0xC1).
const char* const kGreek[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I",  "K",  "L",  "M",
                                "N", "X", "O", "P", "R", "S", "T", "U",  "PH", "KH", "PS", "O"};

void AppendNumber(QString& out, unsigned char trail) {
  for (const TNumberRun& run : kNumberRuns) {
    if (trail >= run.first && trail <= run.last) {
      out += QString::number(trail - run.first + 1);
      return;
    }
  }
}

void AppendGreek(QString& out, unsigned char trail) {
  if (trail >= 0xA1 && trail <= 0xB8) {
    out += QLatin1String(kGreek[trail - 0xA1]);
  } else if (trail >= 0xC1 && trail <= 0xD8) {
    out += QLatin1String(kGreek[trail - 0xC1]);
  }
}

void AppendSyllable(QString& out, unsigned char lead, unsigned char trail, TPinyinMode mode) {
  const int number = PinyinSyllableNumber(lead, trail);
  if (number == 0) return;
  const char* syllable = PinyinSyllable(number);
  if (mode == TPinyinMode::Initials) {
    out += QLatin1Char(static_cast<char>(syllable[0] - 'a' + 'A'));
    return;
  }
  for (const char* p = syllable; *p; ++p) out += QLatin1Char(static_cast<char>(*p - 'a' + 'A'));
}

void AppendSingleByte(QString& out, unsigned char b) {
  if (b < 0x80) {
    out += QLatin1Char(static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b));
  } else if (b == 0x80) {
    out += QChar(0x20AC);  // GBK's only high single byte: the euro sign
  }
}

}  // namespace

QString ToPinyin(const QString& text, TPinyinMode mode, int maxLength) {
  if (maxLength <= 0 || text.isEmpty()) return QString();
  thread_local TGbkConverter converter;
  thread_local std::string gbk;
  if (!converter.Convert(text.toUtf8(), &gbk)) return QString();

  QString out;
  out.reserve(std::min<int>(maxLength, static_cast<int>(gbk.size()) * 3));
  const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
  const size_t n = gbk.size();
  size_t i = 0;
  while (i < n && out.size() < maxLength) {
    const unsigned char lead = bytes[i];
    if (lead < 0x81 || i + 1 >= n || bytes[i + 1] < 0x40) {
      AppendSingleByte(out, lead);
      ++i;
      continue;
    }
    const unsigned char trail = bytes[i + 1];
    i += 2;
    switch (lead) {
      case 0xA2:
        AppendNumber(out, trail);
        break;
      case 0xA3:
        // Full-width ASCII: the ASCII character as it is, lower case included.
        if (trail > 0x80) out += QLatin1Char(static_cast<char>(trail - 0x80));
        break;
      case 0xA6:
        AppendGreek(out, trail);
        break;
      default:
        AppendSyllable(out, lead, trail, mode);
        break;
    }
  }
  out.truncate(maxLength);
  return out;
}

}  // namespace zefo
