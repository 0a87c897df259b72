// Page tabs of numbered shows, year and month tabs of dated ones, and the
// page or month that opens.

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
