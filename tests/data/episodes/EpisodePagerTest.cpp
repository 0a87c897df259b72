/*
 * Checks the episode pagers on fixed inputs. TPager turns key strings into a sorted set of
 * distinct episode numbers, takes the largest as its maximum and splits 1 to that maximum into
 * pages of a set length. Each test loads keys, sets the length and then the index, and reads the
 * page bounds and the keys on the page. TDatePager reads keys as yyyymmdd dates and answers the
 * keys of one Year and Month.
 */
#include <gtest/gtest.h>

#include "data/episodes/EpisodePager.h"

namespace zefo {
namespace {

// The list starts with an entry no case expects, so each passing comparison also shows that
// QueryCurEps replaces the list's contents rather than appending to them.
QStringList Query(const TPagerBase& pager) {
  QStringList list{"stale"};
  pager.QueryCurEps(list);
  return list;
}

TEST(EpisodePager, LoadKeepsDistinctNumbersInOrder) {
  TPager pager;
  // Duplicates collapse and the order is numeric: {3, 1, 2, 2} gives {1, 2, 3}, with maximum 3.
  pager.LoadAllEp({"3", "1", "2", "2"});
  EXPECT_EQ(pager.Eps(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(pager.GetMax(), 3);
  pager.LoadAllEp({"5", "x", "", "05"});  // a new load replaces; non-numbers are left out
  EXPECT_EQ(pager.Eps(), (std::vector<int64_t>{5}));
  EXPECT_EQ(pager.GetMax(), 5);
  pager.LoadAllEp({});
  EXPECT_TRUE(pager.Eps().empty());
  EXPECT_EQ(pager.GetMax(), 0);
}

struct PageCase {
  const char* name;
  QStringList keys;
  int32_t length;
  int32_t index;
  int32_t count, first, last;
  QStringList answer;
};

// Pages span numbers, not keys: maximum 120 at length 50 gives 1–50, 51–100 and 101–120. A key
// beyond the plain numbers counts for its episode, so 60001200000 counts as 60. The maximum comes
// from episodes, so "part of episode 1" has a single page ending at 2. The keys on a page still
// come in numeric order.
TEST(EpisodePager, PagesAreRangesOfEpisodeNumbers) {
  const PageCase cases[] = {
      {"first of three", {"1", "50", "51", "120"}, 50, 0, 3, 1, 50, {"1", "50"}},
      {"middle", {"1", "50", "51", "120"}, 50, 1, 3, 51, 100, {"51"}},
      {"last ends at the largest", {"1", "50", "51", "120"}, 50, 2, 3, 101, 120, {"120"}},
      {"sparse numbers", {"1", "2", "5", "60"}, 50, 0, 2, 1, 50, {"1", "2", "5"}},
      {"sparse second page", {"1", "2", "5", "60"}, 50, 1, 2, 51, 60, {"60"}},
      {"exact multiple", {"1", "100"}, 50, 1, 2, 51, 100, {"100"}},
      {"length 0", {"1", "2"}, 0, 0, 0, 1, 0, {}},
      // Episode 5 in two parts (key 5 + 0002 + 00000) belongs to episode 5.
      {"parts beyond 32 bits",
       {"4", "5000100000", "5000200000", "6"},
       5,
       0,
       2,
       1,
       5,
       {"4", "5000100000", "5000200000"}},
      {"parts on later page",
       {"1", "60001200000", "60002200000"},
       50,
       1,
       2,
       51,
       60,
       {"60001200000", "60002200000"}},
      {"part of episode 1",
       {"1000100000", "1000200000", "2"},
       50,
       0,
       1,
       1,
       2,
       {"2", "1000100000", "1000200000"}},
  };
  for (const auto& c : cases) {
    TPager pager;
    pager.LoadAllEp(c.keys);
    pager.SetPageLength(c.length);
    pager.SetPageIdx(c.index);
    // With length 0 there are no pages, so the bounds are not checked, only that the count is 0
    // and the page holds nothing.
    if (c.count > 0) {
      EXPECT_EQ(pager.GetPageIdx(), c.index) << c.name;
      EXPECT_EQ(pager.GetPageFirst(), c.first) << c.name;
      EXPECT_EQ(pager.GetPageLast(), c.last) << c.name;
    }
    EXPECT_EQ(pager.GetPageCount(), c.count) << c.name;
    EXPECT_EQ(Query(pager), c.answer) << c.name;
  }
}

TEST(EpisodePager, PageIndexIsKeptOnlyBelowTheCount) {
  TPager pager;
  pager.LoadAllEp({"120"});
  pager.SetPageLength(50);
  pager.SetPageIdx(1);
  // Indexes 5 and 3 are not below the 3 pages of 120 at length 50, so both are ignored and 1
  // stays; -1 is accepted and selects no page.
  pager.SetPageIdx(5);
  EXPECT_EQ(pager.GetPageIdx(), 1);
  pager.SetPageIdx(3);
  EXPECT_EQ(pager.GetPageIdx(), 1);
  pager.SetPageIdx(-1);
  EXPECT_EQ(pager.GetPageIdx(), -1);
  EXPECT_TRUE(Query(pager).isEmpty());
}

// Length 1073741823 splits 2147483647 into 3 pages. The unclamped end of page 2, 3 × 1073741823,
// lies past the int32 range, yet the last number equals the total, and the first, 2 × 1073741823 +
// 1, stays positive.
TEST(EpisodePager, LargeIndexAndLengthDoNotWrap) {
  TPager pager;
  pager.SetTotal(std::numeric_limits<int32_t>::max());
  pager.SetPageLength(std::numeric_limits<int32_t>::max() / 2);
  EXPECT_EQ(pager.GetPageCount(), 3);
  pager.SetPageIdx(2);
  EXPECT_EQ(pager.GetPageLast(), std::numeric_limits<int32_t>::max());
  EXPECT_GT(pager.GetPageFirst(), 0);
}

TEST(EpisodePager, ResetClearsNumbersAndIndexButKeepsLengthAndMax) {
  TPager pager;
  pager.LoadAllEp({"1", "80"});
  pager.SetPageLength(50);
  pager.SetPageIdx(1);
  pager.Reset();
  EXPECT_TRUE(pager.Eps().empty());
  EXPECT_EQ(pager.GetPageIdx(), -1);
  EXPECT_EQ(pager.GetPageLength(), 50);
  EXPECT_EQ(pager.GetMax(), 80);
}

struct DateKeyCase {
  const char* key;
  bool isDate;
};

TEST(EpisodePager, DateKeysAreEightDigitDates) {
  // A date key needs eight leading digits that form a real date. 20240230 fails, leap day 20240229
  // passes, year 0000 and a sign fail, and a part suffix after the date is allowed.
  const DateKeyCase cases[] = {
      {"20240501", true},  {"2024050", false},          {"20241301", false}, {"20240230", false},
      {"20240229", true},  {"20240501000200000", true}, {"2024-5-1", false}, {"abcd0501", false},
      {"00000101", false}, {"2024+501", false},         {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDateKey(c.key), c.isDate) << c.key;
  EXPECT_EQ(DateKeyToDate("20240501000200000"), QDate(2024, 5, 1));
  EXPECT_FALSE(DateKeyToDate("20241301").has_value());
}

TEST(EpisodePager, DatePagerAnswersMonths) {
  TDatePager pager;
  pager.LoadAllEp({"20240612", "20240503", "20240517", "20240503000200000", "20240401000100000"});
  // The earliest date comes from a part key, read by its first eight digits.
  EXPECT_EQ(pager.GetMinDate(), QDate(2024, 4, 1));
  // The part key is the largest number, but its date is in May.
  EXPECT_EQ(pager.GetMaxDate(), QDate(2024, 6, 12));
  EXPECT_EQ(pager.GetMinYear(), 2024);
  EXPECT_EQ(pager.GetMaxYear(), 2024);
  pager.Year = 2024;
  pager.Month = 5;
  // May's keys come in numeric order, with the part key last; Month 0 matches nothing.
  EXPECT_EQ(Query(pager), (QStringList{"20240503", "20240517", "20240503000200000"}));
  pager.Month = 6;
  EXPECT_EQ(Query(pager), QStringList{"20240612"});
  pager.Month = 0;
  EXPECT_TRUE(Query(pager).isEmpty());
}

TEST(EpisodePager, DatePagerKeepsDatesWhenALoadHasNoneAndResetsToZero) {
  TDatePager pager;
  pager.LoadAllEp({"20231231"});
  pager.LoadAllEp({"1", "2"});
  EXPECT_EQ(pager.GetMaxYear(), 2023);
  pager.Year = 2023;
  pager.Month = 12;
  pager.Reset();
  EXPECT_EQ(pager.Year, 0);
  EXPECT_EQ(pager.Month, 0);
  EXPECT_EQ(pager.GetMaxYear(), 0);
  EXPECT_EQ(pager.GetMinYear(), 0);
  EXPECT_TRUE(pager.Eps().empty());
}

}  // namespace
}  // namespace zefo
