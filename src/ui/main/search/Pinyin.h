// Pinyin of resource names, for the search panel's matching.
#pragma once

#include <QString>

namespace zefo {

enum class TPinyinMode { Initials, Syllables };

// The name's pinyin: initials ("HLM") or whole syllables ("HONGLOUMENG"), upper
// case, with single-byte characters kept (upper-cased) and the GBK symbol rows
// translated (numbered symbols to digits, full-width ASCII to ASCII, Greek to
// Latin); cut to maxLength. A name iconv cannot convert to GBK gives an empty
// text. Re-entrant.
QString ToPinyin(const QString& text, TPinyinMode mode, int maxLength = 255);

}  // namespace zefo
