// Pinyin of names: the generated table, the single-byte characters and the
// GBK symbol rows, names GBK cannot hold and the length cut.

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

#include "ui/main/search/Pinyin.h"
#include "ui/main/search/PinyinTable.h"

namespace zefo {
namespace {

struct TCase {
  const char* name;  // UTF-8
  const char* initials;
  const char* syllables;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class PinyinCases : public testing::TestWithParam<TCase> {};

TEST_P(PinyinCases, BothForms) {
  const TCase& c = GetParam();
  const QString name = QString::fromUtf8(c.name);
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials), QString::fromUtf8(c.initials));
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Syllables), QString::fromUtf8(c.syllables));
}

INSTANTIATE_TEST_SUITE_P(
    Names, PinyinCases,
    testing::Values(TCase{"红楼梦", "HLM", "HONGLOUMENG"},
                    // Digits, Latin letters and punctuation stay in both forms, upper-cased.
                    TCase{"海贼王2", "HZW2", "HAIZEIWANG2"},
                    TCase{"Fate/Zero 第二季", "FATE/ZERO DEJ", "FATE/ZERO DIERJI"},
                    TCase{"abc-xyz 10!", "ABC-XYZ 10!", "ABC-XYZ 10!"},
                    // Full-width ASCII (row 0xA3) becomes ASCII as it is: lower case stays.
                    TCase{"ＡＢ１", "AB1", "AB1"}, TCase{"ｘ！（２）", "x!(2)", "x!(2)"},
                    // Numbered symbols (row 0xA2): each run counts from 1.
                    TCase{"ⅰⅹ", "110", "110"}, TCase{"⒈⒛", "120", "120"}, TCase{"⑴⒇", "120", "120"},
                    TCase{"①⑩", "110", "110"}, TCase{"㈠㈩", "110", "110"}, TCase{"ⅠⅫ", "112", "112"},
                    TCase{"第Ⅻ季", "D12J", "DI12JI"},
                    // The euro sign is GBK's one single byte above ASCII (0x80); it stays.
                    TCase{"€", "€", "€"},
                    // Greek (row 0xA6): capitals and small letters alike.
                    TCase{"αβγ", "ABG", "ABG"}, TCase{"ΘΨΩ", "THPSO", "THPSO"},
                    TCase{"φχω", "PHKHO", "PHKHO"},
                    // No reading: punctuation of rows 0xA1/0xA9 and a rare character.
                    TCase{"哈利·波特", "HLBT", "HALIBOTE"}, TCase{"一〇一", "YY", "YIYI"},
                    TCase{"a兙b", "AB", "AB"}, TCase{"café", "CAF", "CAF"}, TCase{"【红】", "H", "HONG"},
                    TCase{"", "", ""}));

TEST(Pinyin, NameGbkCannotHoldIsEmpty) {
  for (const char* name : {"海贼王😀", "😀", "안녕", "红\u0301", "Straße™"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ToPinyin(QString::fromUtf8(name), TPinyinMode::Initials).isEmpty());
    EXPECT_TRUE(ToPinyin(QString::fromUtf8(name), TPinyinMode::Syllables).isEmpty());
  }
}

TEST(Pinyin, CutToMaxLength) {
  const QString name = QString::fromUtf8("红楼梦ⅫABC");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Syllables, 6), "HONGLO");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials, 4), "HLM1");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials, 5), "HLM12");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials, 0), "");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials, -1), "");
  EXPECT_EQ(ToPinyin(QString(1000, QChar('x')), TPinyinMode::Initials).size(), 255);
  const QString hong = QString::fromUtf8("红").repeated(100);
  EXPECT_EQ(ToPinyin(hong, TPinyinMode::Syllables), QString("HONG").repeated(100).left(255));
}

TEST(Pinyin, ControlCharactersKept) {
  const QString name = QString::fromUtf8("a\t\n\x01红");
  EXPECT_EQ(ToPinyin(name, TPinyinMode::Initials), QString::fromUtf8("A\t\n\x01H"));
  EXPECT_EQ(ToPinyin(QString(QChar(0)) + "b", TPinyinMode::Initials), QString(QChar(0)) + "B");
}

TEST(PinyinTable, Lookups) {
  // 红 is 0xBA 0xEC in GBK.
  EXPECT_STREQ(PinyinSyllable(PinyinSyllableNumber(0xBA, 0xEC)), "hong");
  // 女 (0xC5 0xAE) writes its u with diaeresis as v.
  EXPECT_STREQ(PinyinSyllable(PinyinSyllableNumber(0xC5, 0xAE)), "nv");
  EXPECT_EQ(PinyinSyllableNumber(0xA1, 0xA2), 0);  // 、
  EXPECT_EQ(PinyinSyllableNumber(0x81, 0x3F), 0);  // outside the table
  EXPECT_EQ(PinyinSyllableNumber(0x80, 0x40), 0);
  EXPECT_EQ(PinyinSyllableNumber(0xFF, 0x40), 0);
  EXPECT_EQ(PinyinSyllableNumber(0x81, 0xFF), 0);
  EXPECT_STREQ(PinyinSyllable(0), "");
  EXPECT_STREQ(PinyinSyllable(PinyinSyllableCount() + 1), "");
  EXPECT_STREQ(PinyinSyllable(1), "a");
  EXPECT_STREQ(PinyinSyllable(PinyinSyllableCount()), "zuo");
  for (int n = 1; n <= PinyinSyllableCount(); ++n) {
    const QString s = QString::fromLatin1(PinyinSyllable(n));
    EXPECT_TRUE(s.size() >= 1 && s.size() <= 6) << n;
    for (QChar c : s) EXPECT_TRUE(c >= 'a' && c <= 'z') << n;
    if (n > 1) {
      EXPECT_LT(QString::fromLatin1(PinyinSyllable(n - 1)), s);
    }
  }
}

// The search panel runs on the UI thread, but nothing stops another thread
// from naming things at the same time: each has its own converter.
TEST(Pinyin, ThreadsConvertSideBySide) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (ToPinyin(QString::fromUtf8("红楼梦"), TPinyinMode::Syllables) != "HONGLOUMENG") ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zefo
