// Which episode a play or a play-next request means.

#include <gtest/gtest.h>

#include "EpisodeKeys.h"
#include "ui/detail/PlayRules.h"

namespace zefo {
namespace {

struct TCase {
  const char* name;
  QStringList keys;
  const char* asked;
  const char* play;  // what Play plays
  const char* next;  // what PlayNext plays
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class PlayRulesTest : public ::testing::TestWithParam<TCase> {};

TEST_P(PlayRulesTest, MatchesAndFollows) {
  const TCase& c = GetParam();
  const auto mgr = test::ManagerWithKeys(c.keys);
  EXPECT_EQ(MatchEpisode(*mgr, QString::fromUtf8(c.asked)), QString::fromUtf8(c.play));
  EXPECT_EQ(MatchEpisode(*mgr, NextEpisode(*mgr, QString::fromUtf8(c.asked))), QString::fromUtf8(c.next));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayRulesTest,
    ::testing::Values(TCase{"known", {"1", "2", "3"}, "2", "2", "3"},
                      // Episode 12 of a show whose keys are 1201 and 1202: the last match.
                      TCase{"prefix_last_match_wins", {"1201", "1202", "1301"}, "12", "1202", "1301"},
                      TCase{"prefix_is_case_sensitive", {"a1", "A2"}, "a", "a1", "A2"},
                      // A show in parts: episode 1 is its own last part, not a part of
                      // episode 19, and the next one is episode 2's first part.
                      TCase{"parts_of_the_episode_itself",
                            {"1000101380", "1000201440", "2000101380", "10000101380", "19000201440"},
                            "1",
                            "1000201440",
                            "2000101380"},
                      // After the last episode the last one is played again.
                      TCase{"next_after_last_replays_it", {"1", "2", "3"}, "3", "3", "3"},
                      // Unknown and matching nothing: no item, and next counts it as the last.
                      TCase{"unknown", {"1", "2"}, "9", "9", "9"}, TCase{"empty_manager", {}, "1", "1", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The next episode stays on the site the one before it played on when that
// site carries it; entries are "episode@SITE".
struct TSiteCase {
  const char* name;
  QStringList entries;
  const char* next;
  const char* before;  // the site the episode before played on
  const char* site;    // the site asked for the next one
};
void PrintTo(const TSiteCase& c, std::ostream* os) { *os << c.name; }

class NextSiteTest : public ::testing::TestWithParam<TSiteCase> {};

TEST_P(NextSiteTest, StaysWhereTheEpisodeBeforePlayed) {
  const TSiteCase& c = GetParam();
  auto res = std::make_shared<TResourceInfo>();
  res->FdwResID = QStringLiteral("1");
  auto mgr = TEpisodeMgr::Create(res, [] { return QString(); });
  for (const QString& e : c.entries) {
    auto item = std::make_shared<TItemInfo>();
    item->ResID = res->FdwResID;
    item->episode = e.section(QLatin1Char('@'), 0, 0);
    item->sourceOfSite = e.section(QLatin1Char('@'), 1);
    item->id = e;
    mgr->Add(item);
  }
  EXPECT_EQ(NextEpisodeSite(*mgr, QString::fromUtf8(c.next), QString::fromUtf8(c.before)),
            QString::fromUtf8(c.site));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextSiteTest,
    ::testing::Values(
        // The site of the episode before is not the next one's first site.
        TSiteCase{"stays_on_the_site_before", {"3@QQ", "3@YOUKU", "4@QQ", "4@YOUKU"}, "4", "YOUKU", "YOUKU"},
        TSiteCase{"site_without_the_next_one", {"3@YOUKU", "4@QQ", "4@SOHU"}, "4", "YOUKU", ""},
        TSiteCase{"nothing_played_before", {"4@QQ", "4@YOUKU"}, "4", "", ""},
        TSiteCase{"sites_are_case_sensitive", {"4@QQ", "4@YOUKU"}, "4", "youku", ""},
        TSiteCase{"unknown_next_episode", {"4@YOUKU"}, "9", "YOUKU", ""},
        TSiteCase{"empty_manager", {}, "1", "YOUKU", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zefo
