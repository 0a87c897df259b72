// The search filter: entries enter once with their forms computed then, and a
// keyword finds names by the name itself, its initials or its syllables.

#include <gtest/gtest.h>

#include <QString>

#include "ui/main/search/SearchModel.h"

namespace zefo {
namespace {

class SearchModelTest : public testing::Test {
 protected:
  void SetUp() override {
    model.Add("1", QString::fromUtf8("红楼梦"));
    model.Add("2", QString::fromUtf8("海贼王2"));
    model.Add("3", QString::fromUtf8("Fate/Zero 第二季"));
    model.Add("4", QString::fromUtf8("琅琊榜"));
    model.Add("5", QString::fromUtf8("红高粱"));
  }
  std::vector<int> Find(const char* text) const { return model.Filter(QString::fromUtf8(text)); }
  TSearchModel model;
};

TEST_F(SearchModelTest, AddComputesFormsOnce) {
  ASSERT_EQ(model.Count(), 5);
  const TSearchEntry& e = model.Entry(2);
  EXPECT_EQ(e.id, "3");
  EXPECT_EQ(e.upperName, QString::fromUtf8("FATE/ZERO 第二季"));
  EXPECT_EQ(e.initials, "FATE/ZERO DEJ");
  EXPECT_EQ(e.syllables, "FATE/ZERO DIERJI");

  // The same id again changes nothing, even under another name.
  EXPECT_FALSE(model.Add("1", QString::fromUtf8("西游记")));
  EXPECT_EQ(model.Count(), 5);
  EXPECT_EQ(model.Entry(0).syllables, "HONGLOUMENG");
  EXPECT_TRUE(model.Has("1"));
  EXPECT_FALSE(model.Has("9"));

  EXPECT_TRUE(model.Add("9", QString::fromUtf8("西游记")));
  EXPECT_EQ(model.Count(), 6);
  EXPECT_EQ(model.Entry(5).initials, "XYJ");
}

TEST_F(SearchModelTest, FilterFindsByNameInitialsAndSyllables) {
  struct TCase {
    const char* text;
    std::vector<int> found;
  };
  const TCase cases[] = {
      {"", {0, 1, 2, 3, 4}},
      {"hlm", {0}},
      {"HLM", {0}},
      {"honglou", {0}},
      {"HongLouMeng", {0}},
      {"h", {0, 1, 4}},
      {"hong", {0, 4}},
      {"楼梦", {0}},  // the Chinese name itself
      {"红", {0, 4}},
      {"2", {1}},     // a digit in the name
      {"zero", {2}},  // Latin letters, any case
      {"o 第", {2}},  // the upper-cased name, Chinese and Latin together
      {"dierji", {2}},
      {"ERO D", {2}},  // across the space in the pinyin
      {"lyb", {3}},
      {"xyz", {}},
      {"红楼梦外传", {}},
      {" ", {2}},
      // Never across two forms of one show ("HLM" then "HONGLOUMENG"), nor
      // from one show into the next ("...MENG" then "海贼王2").
      {"hlmhong", {}},
      {"meng海", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Find(c.text), c.found);
  }
}

TEST_F(SearchModelTest, ClearEmptiesAll) {
  model.Clear();
  EXPECT_EQ(model.Count(), 0);
  EXPECT_FALSE(model.Has("1"));
  EXPECT_TRUE(model.Filter("").empty());
  EXPECT_TRUE(model.Filter("h").empty());
  EXPECT_TRUE(model.Add("1", QString::fromUtf8("红楼梦")));
  EXPECT_EQ(Find("hlm"), std::vector<int>{0});
}

// A name GBK cannot hold has no pinyin forms: only its name finds it.
TEST_F(SearchModelTest, NameWithoutGbkMatchedByNameAlone) {
  ASSERT_TRUE(model.Add("6", QString::fromUtf8("海贼王😀")));
  EXPECT_TRUE(model.Entry(5).initials.isEmpty());
  EXPECT_TRUE(model.Entry(5).syllables.isEmpty());
  EXPECT_EQ(Find("海贼"), (std::vector<int>{1, 5}));
  EXPECT_EQ(Find("😀"), std::vector<int>{5});
  EXPECT_EQ(Find("hzw"), std::vector<int>{1});
}

// Pasted texts of any length or content end at once and find nothing.
TEST_F(SearchModelTest, HugeAndControlTextsFindNothing) {
  EXPECT_TRUE(model.Filter(QString(1 << 20, QChar('h'))).empty());
  EXPECT_TRUE(model.Filter(QString::fromUtf8("红").repeated(1 << 19)).empty());
  QString controls;
  for (int i = 0; i < 1 << 16; ++i) controls += QChar(i % 32);
  EXPECT_TRUE(model.Filter(controls).empty());
  EXPECT_TRUE(model.Filter(controls.left(3)).empty());
  EXPECT_TRUE(model.Filter(QString(QChar(0))).empty());
}

// The library's search holds one keyword, which a show's name must hold:
// letters found as pinyin become the names found, or what they share.
TEST(LibraryKeyword, TheNamesFoundOrTheirCommonPartStandForPinyin) {
  struct TCase {
    const char* text;
    QStringList found;
    const char* keyword;
  };
  const TCase cases[] = {
      {"xyz", {}, "xyz"},                                      // nothing found: the text
      {"jxy", {"锦绣谣"}, "锦绣谣"},                           // one show: its name
      {"jx", {"锦绣谣", "锦绣赋"}, "锦绣"},                    // several: what all hold
      {"qingyun", {"青云志3", "青云传", "平步青云"}, "青云"},  // wherever it stands
      {"hl", {"红楼梦", "红楼梦SP", "红楼梦2"}, "红楼梦"},     // the longest part
      {"xing", {"星河记", "凌霄行", "大唐行SP"}, "星河记"},    // nothing shared: the first
      {"ch", {"长安歌", "北辰歌"}, "长安歌"},                  // one shared character is not enough
      {"a", {" A 甲", " A 乙"}, "a"},                          // a name holding the text: the text
      {"红", {"红楼梦", "红高粱"}, "红"},                      // typed as the name
      {"sp", {"大唐赋SP", "盛世行SP"}, "sp"},                  // any case
      {"ab", {"甲 乙丙", "丁 乙丙"}, "乙丙"},                  // blanks around a part left out
      {"ab", {"甲  丙", "丁  戊"}, "甲  丙"},                  // blanks alone are no common part
  };
  for (const TCase& c : cases) {
    QStringList found;
    for (const QString& name : c.found) found << name;
    EXPECT_EQ(LibraryKeyword(QString::fromUtf8(c.text), found), QString::fromUtf8(c.keyword))
        << c.text << " " << found.join(QLatin1Char(',')).toStdString();
  }
  // Names too long to compare part by part: the first stands, at once.
  const QString longName = QString(kLongestCommonName + 1, QChar(0x7EA2));
  EXPECT_EQ(LibraryKeyword(QStringLiteral("h"), {longName + QStringLiteral("A"), longName}),
            longName + QStringLiteral("A"));
}

// Filter turns long texts away by their length before upper-casing them,
// which holds because upper-casing never makes a character shorter.
TEST(SearchModelUpperCase, NeverShortens) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const QString s = QString::fromUcs4(&c, 1);
    ASSERT_GE(s.toUpper().size(), s.size()) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace zefo
