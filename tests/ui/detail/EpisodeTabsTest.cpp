// Page tabs of numbered shows, year and month tabs of dated ones, the page
// or month that opens, and the episode labels of a page and of the selector.

#include <gtest/gtest.h>

#include "EpisodeKeys.h"
#include "data/episodes/EpisodePager.h"
#include "ui/detail/EpisodeTabs.h"

namespace zefo {
namespace {

QStringList TabTexts(const std::vector<TPageTab>& tabs) {
  QStringList texts;
  for (const TPageTab& t : tabs) texts << QStringLiteral("%1:%2-%3").arg(t.index).arg(t.first).arg(t.last);
  return texts;
}

struct TPageCase {
  const char* name;
  QStringList keys;
  int length;
  QStringList tabs;  // "index:first-last"
};
void PrintTo(const TPageCase& c, std::ostream* os) { *os << c.name; }

class PageTabsTest : public ::testing::TestWithParam<TPageCase> {};

TEST_P(PageTabsTest, OneTabPerPageWithEpisodes) {
  const TPageCase& c = GetParam();
  TPager pager;
  pager.LoadAllEp(c.keys);
  const std::vector<TPageTab> tabs = PageTabs(pager);
  EXPECT_EQ(pager.GetPageLength(), c.length);
  EXPECT_EQ(TabTexts(tabs), c.tabs);
  EXPECT_EQ(pager.GetPageIdx(), -1);  // left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Shows, PageTabsTest,
    ::testing::Values(TPageCase{"episodes_120", test::Range(1, 120), 50, {"0:1-50", "1:51-100", "2:101-120"}},
                      TPageCase{"episodes_501",
                                test::Range(1, 501),
                                100,
                                {"0:1-100", "1:101-200", "2:201-300", "3:301-400", "4:401-500", "5:501-501"}},
                      TPageCase{"gap_between_pages",
                                test::Range(1, 50) + test::Range(101, 120),
                                50,
                                {"0:1-50", "2:101-120"}},
                      TPageCase{"episodes_1001", test::Range(1000, 1001), 200, {"4:801-1000", "5:1001-1001"}},
                      TPageCase{"none", {}, 50, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LastPlayedPageTest, OpensThePageOfTheLastPlayedEpisode) {
  const auto mgr = test::ManagerWithKeys(test::Range(1, 120));
  struct {
    const char* lastPlayed;
    int page;
  } const cases[] = {{"50", 0}, {"51", 1}, {"120", 2}, {"", 0}, {"999", 0}, {"abc", 0}};
  for (const auto& c : cases) {
    TPager pager;
    pager.LoadAllEp(test::Range(1, 120));
    PageTabs(pager);
    OpenLastPlayedPage(*mgr, pager, QString::fromLatin1(c.lastPlayed));
    EXPECT_EQ(pager.GetPageIdx(), c.page) << c.lastPlayed;
  }
}

TEST(MiddleKeyTest, DecidesNumberedOrDated) {
  EXPECT_TRUE(IsNumberedByMiddleKey(*test::ManagerWithKeys({"20261201", "12", "13"})));
  EXPECT_FALSE(IsNumberedByMiddleKey(*test::ManagerWithKeys({"20261201", "20261202", "20261203"})));
  EXPECT_FALSE(IsNumberedByMiddleKey(*test::ManagerWithKeys({})));
}

QStringList CellTexts(const std::vector<TEpisodeCell>& cells) {
  QStringList texts;
  for (const TEpisodeCell& c : cells) texts << c.key + QLatin1Char('=') + c.text;
  return texts;
}

struct TCellCase {
  const char* name;
  QStringList entries;  // as test::ManagerWithEntries takes them
  QStringList page;     // the first page's labels, "key=text", in order
};
void PrintTo(const TCellCase& c, std::ostream* os) { *os << c.name; }

class EpisodeCellsTest : public ::testing::TestWithParam<TCellCase> {};

TEST_P(EpisodeCellsTest, EveryKeyOfThePageIsALabelInEpisodeAndPartOrder) {
  const TCellCase& c = GetParam();
  const auto mgr = test::ManagerWithEntries(c.entries);
  QStringList keys;
  for (int i = 0; i < mgr->GetEpCount(); ++i) keys << mgr->GetEpByIdx(i);
  TPager pager;
  pager.LoadAllEp(keys);
  PageTabs(pager);
  EXPECT_TRUE(PageEpisodes(*mgr, pager).empty());  // no page open yet
  pager.SetPageIdx(0);
  EXPECT_EQ(CellTexts(PageEpisodes(*mgr, pager)), c.page);
  // The selector lists the same labels in the same order.
  EXPECT_EQ(CellTexts(SelectorEpisodes(*mgr)), c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Shows, EpisodeCellsTest,
    ::testing::Values(TCellCase{"plain", {"10", "2", "1"}, {"1=1", "2=2", "10=10"}},
                      // Every episode in two parts: the parts of an episode side by side.
                      TCellCase{"in_parts",
                                {"10|2|1440", "1|2|1440", "10|1|1380", "1|1|1380", "2|1|1380", "2|2|1440"},
                                {"1000101380=1-1", "1000201440=1-2", "2000101380=2-1", "2000201440=2-2",
                                 "10000101380=10-1", "10000201440=10-2"}},
                      // Plain episodes and episodes in parts mixed; an episode with one
                      // part key only reads plain.
                      TCellCase{"mixed",
                                {"3|1|1380", "1", "2", "2|2|1440", "2|1|1380", "12"},
                                {"1=1", "2=2", "2000101380=2-1", "2000201440=2-2", "3000101380=3", "12=12"}},
                      // The same part with two lengths (two sites disagree): told apart by
                      // their place within the episode.
                      TCellCase{"part_twice",
                                {"4|1|1380", "4|1|1400", "4|2|1440"},
                                {"4000101380=4-1", "4000101400=4-2", "4000201440=4-3"}},
                      TCellCase{"none", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EpisodeLabelsTest, APageHoldsEveryPartOfItsEpisodesOnly) {
  QStringList entries;
  for (int n = 1; n <= 60; ++n)
    for (int part = 1; part <= 2; ++part) entries << QStringLiteral("%1|%2|1380").arg(n).arg(part);
  const auto mgr = test::ManagerWithEntries(entries);
  QStringList keys;
  for (int i = 0; i < mgr->GetEpCount(); ++i) keys << mgr->GetEpByIdx(i);
  TPager pager;
  pager.LoadAllEp(keys);
  EXPECT_EQ(TabTexts(PageTabs(pager)), (QStringList{"0:1-50", "1:51-60"}));
  pager.SetPageIdx(1);
  const std::vector<TEpisodeCell> page = PageEpisodes(*mgr, pager);
  ASSERT_EQ(page.size(), 20u);
  EXPECT_EQ(page.front().text, QStringLiteral("51-1"));
  EXPECT_EQ(page.front().episode, QStringLiteral("51"));
  EXPECT_EQ(page.back().text, QStringLiteral("60-2"));
}

TEST(EpisodeLabelsTest, OnlyKeysWithEntriesAndOddKeysLastInTheSelector) {
  // "7" is known from the episode list only: no entry, no label.
  const auto mgr = test::ManagerWithEntries({"abc", "2", "1"});
  mgr->HandleAllEp(QStringLiteral(R"({"code":1,"message":"","result":[{"episode":"7"}]})"));
  EXPECT_EQ(CellTexts(SelectorEpisodes(*mgr)), (QStringList{"1=1", "2=2", "abc=abc"}));
  TPager pager;
  pager.LoadAllEp({"1", "2", "7", "abc"});
  PageTabs(pager);
  pager.SetPageIdx(0);
  EXPECT_EQ(CellTexts(PageEpisodes(*mgr, pager)), (QStringList{"1=1", "2=2"}));
}

// A dated show spanning 2011 to 2013 with nothing in 2012.
class DatedTabsTest : public ::testing::Test {
 protected:
  void SetUp() override { pager.LoadAllEp({"20110305", "20111120", "20130102", "20130715", "20130716"}); }
  TDatePager pager;
};

TEST_F(DatedTabsTest, YearsRunFromTheLatestAndKeepAnEmptyYear) {
  EXPECT_EQ(YearTabs(pager), (std::vector<int>{2013, 2012, 2011}));
  EXPECT_TRUE(YearTabs(TDatePager()).empty());
}

TEST_F(DatedTabsTest, MonthsRunFromDecemberAndOnlyWithEpisodes) {
  pager.Year = 2013;
  pager.Month = 7;
  EXPECT_EQ(MonthTabs(pager), (std::vector<int>{7, 1}));
  EXPECT_EQ(pager.Month, 7);  // left as it was
  pager.Year = 2011;
  EXPECT_EQ(MonthTabs(pager), (std::vector<int>{11, 3}));
}

TEST_F(DatedTabsTest, ChoosingAYear) {
  ChooseYear(pager, 2013);
  EXPECT_EQ(pager.Month, 7);  // the latest month with episodes
  pager.Month = 1;
  ChooseYear(pager, 2013);
  EXPECT_EQ(pager.Month, 1);  // the same year keeps the chosen month
  ChooseYear(pager, 2012);
  EXPECT_EQ(pager.Month, 0);  // an empty year chooses no month
  EXPECT_TRUE(MonthTabs(pager).empty());
  ChooseYear(pager, 2011);
  EXPECT_EQ(pager.Month, 11);
}

}  // namespace
}  // namespace zefo
