/*
 * Tests of TResourceInfo and TItemInfo: defaults of a new record, fixed enum values and sizes,
 * episode key building and ordering, summary kept as sent, Assign's copy rules for both overloads
 * and another kind, and MarkAsRead.
 */
#include <gtest/gtest.h>

#include "data/ResourceInfo.h"

namespace zefo {
namespace {

TEST(ResourceInfo, NewRecordHasDefaults) {
  TResourceInfo info;
  EXPECT_EQ(info.GetCategory(), rc_EpisodeShow);
  EXPECT_EQ(info.GetPlayStatus(), psUndefined);
  EXPECT_EQ(info.GetTotalEpisode(), 0);
  EXPECT_EQ(info.GetCurrentEpisode(), 0);
  EXPECT_EQ(info.GetUpdateCount(), 0);
  EXPECT_TRUE(info.GetId().isEmpty());
  EXPECT_TRUE(info.GetResName().isEmpty());
  EXPECT_TRUE(info.GetPosterFile().isEmpty());
  EXPECT_TRUE(info.GetLastPlayedEp().isEmpty());
}

TEST(ResourceInfo, EnumOrdinalsAreFixed) {
  EXPECT_EQ(int(rc_EpisodeShow), 0);
  EXPECT_EQ(int(rc_CartoonShow), 1);
  EXPECT_EQ(int(rc_VarietyShow), 2);
  EXPECT_EQ(int(rc_PersonalShow), 3);
  EXPECT_EQ(int(psUndefined), 0);
  EXPECT_EQ(int(psNotReleased), 1);
  EXPECT_EQ(int(psUpdating), 2);
  EXPECT_EQ(int(psEnd), 3);
  // Both enums take one byte, besides having fixed ordinals.
  EXPECT_EQ(sizeof(TResourceCategory), 1u);
  EXPECT_EQ(sizeof(TPlayStatus), 1u);
}

struct KeyCase {
  const char* episode;
  const char* min;
  const char* duration;
  const char* key;
};

// The cases show the key layout: the episode, then the sub-episode padded to four digits, then the
// duration padded to five. For example "5", "2", "" gives 5 + 0002 + 00000 = "5000200000". Only
// both zero or both empty give the bare episode, and longer parts are never cut.
TEST(ResourceInfo, MakeEpisodeKeyPadsSubEpisodeAndDuration) {
  const KeyCase cases[] = {
      {"7", "0", "0", "7"},                   // both zero: the bare episode
      {"7", "", "", "7"},                     // both empty
      {"7", "0", "", "7000000000"},           // one zero, one empty
      {"5", "2", "", "5000200000"},           // sub-episode only
      {"5", "", "1234", "5000001234"},        // duration only
      {"5", "12345", "0", "51234500000"},     // a long sub-episode stays whole
      {"5", "1", "1234567", "500011234567"},  // a long duration stays whole
      {"20240105", "1", "2700", "20240105000102700"},
  };
  // Streaming the inputs names the failing case in the test output.
  for (const auto& c : cases) {
    EXPECT_EQ(MakeEpisodeKey(c.episode, c.min, c.duration), QString(c.key))
        << c.episode << "/" << c.min << "/" << c.duration;
  }
}

TEST(ResourceInfo, ItemKeyComesFromEpisodeMinAndDuration) {
  TItemInfo item;
  item.episode = "5";
  item.min = "2";
  // Getepisode returns the padded key, while GetDisplayedep keeps the raw episode "5".
  EXPECT_EQ(item.Getepisode(), "5000200000");
  EXPECT_EQ(item.GetDisplayedep(), "5");
  EXPECT_EQ(item.GetMin(), "2");
  EXPECT_TRUE(item.GetDuration().isEmpty());
}

struct OrderCase {
  const char* left;
  const char* right;
  int sign;
};

// Shorter keys sort first ("99" before "20240101"). Keys of equal length compare with letters
// taken as upper case, so "_" sorts after "a" because 'A' is 65 and '_' is 95.
TEST(ResourceInfo, CompareEpisodeKeysShorterFirstThenCaseInsensitive) {
  const OrderCase cases[] = {
      {"2", "10", -1},   {"10", "2", 1},         {"10", "11", -1}, {"11", "11", 0}, {"abc", "ABC", 0},
      {"aBd", "AbC", 1}, {"99", "20240101", -1}, {"", "", 0},      {"a_", "A_", 0},  // '_' counts by its code
      {"_", "a", 1},  // 'a' counts as 'A' (65) < '_' (95)
  };
  for (const auto& c : cases) {
    const int r = CompareEpisodeKeys(c.left, c.right);
    // Only the sign of the result is checked, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.left << " vs " << c.right;
  }
}

// Every field holds a value containing the id, so a test can tell which record a copied field came
// from.
TResourceInfo MakeRecord(const QString& id) {
  TResourceInfo r;
  r.FdwResID = id;
  r.FCategory = rc_CartoonShow;
  r.FstrResName = "name " + id;
  r.FRegion = "region " + id;
  r.FClass = "class " + id;
  r.FdwTotalepisode = 40;
  r.FdwCurentepisode = 12;
  r.FstrUpdateTime = "2026-01-02 03:04:05";
  r.FPlayStatus = psUpdating;
  r.FstrPoster = "http://x/" + id + ".png";
  r.FstrSummary = "summary " + id;
  r.FstrStatus = "status " + id;
  r.FnYear = "2026";
  r.FUpdateCount = 3;
  r.FLastPlayedEp = "9";
  return r;
}

// A converted record keeps its summary as the service sent it: read as text
// when asked, handed to the cache as it is, and taken over by an update.
TEST(ResourceInfo, ASummaryKeptAsSentReadsAsTextAndPassesOnUnread) {
  TResourceInfo sent = MakeRecord("new");
  sent.FstrSummary.clear();
  // The text field is cleared and only the UTF-8 bytes are set, so GetSummary must decode them.
  sent.FSummaryUtf8 = QStringLiteral("一部剧 & more").toUtf8();
  EXPECT_EQ(sent.GetSummary(), QStringLiteral("一部剧 & more"));
  EXPECT_EQ(sent.GetSummaryUtf8(), QStringLiteral("一部剧 & more").toUtf8());
  TResourceInfo target = MakeRecord("old");
  // The cast selects the IResourceInfo overload of Assign.
  target.Assign(static_cast<const IResourceInfo&>(sent));
  EXPECT_EQ(target.GetSummary(), QStringLiteral("一部剧 & more"));
  EXPECT_EQ(target.GetSummaryUtf8(), sent.FSummaryUtf8);
  // Text set by hand wins over what was sent.
  target.FstrSummary = QStringLiteral("edited");
  // Once the text is set, both getters follow it, including the UTF-8 form.
  EXPECT_EQ(target.GetSummary(), QStringLiteral("edited"));
  EXPECT_EQ(target.GetSummaryUtf8(), QByteArray("edited"));
}

// Assign takes everything except region and class, and the local poster file only when the source
// has one.
TEST(ResourceInfo, AssignCopiesAllButRegionAndGenreAndKeepsKnownPoster) {
  TResourceInfo target = MakeRecord("old");
  target.FstrLocalPic = "/posters/old.png";
  TResourceInfo source = MakeRecord("new");
  source.FdwTotalepisode = -1;
  source.FPlayStatus = psNotReleased;
  source.FUpdateCount = 7;
  source.FLastPlayedEp = "11";

  target.Assign(static_cast<const IResourceInfo&>(source));
  EXPECT_EQ(target.FdwResID, "new");
  EXPECT_EQ(target.FstrResName, "name new");
  EXPECT_EQ(target.FdwTotalepisode, -1);
  EXPECT_EQ(target.FstrPoster, "http://x/new.png");
  EXPECT_EQ(target.FstrSummary, "summary new");
  EXPECT_EQ(target.FstrStatus, "status new");
  EXPECT_EQ(target.FPlayStatus, psNotReleased);
  EXPECT_EQ(target.FUpdateCount, 7);
  EXPECT_EQ(target.FLastPlayedEp, "11");
  EXPECT_EQ(target.FstrLocalPic, "/posters/old.png");  // the service record has none
  EXPECT_EQ(target.FRegion, "region old");
  EXPECT_EQ(target.FClass, "class old");

  source.FstrLocalPic = "/posters/new.jpg";
  // The IIDElement overload copies the same fields; here the source has a poster file, so it
  // replaces the target's.
  target.Assign(static_cast<const IIDElement&>(source));  // the element form does the same
  EXPECT_EQ(target.FstrLocalPic, "/posters/new.jpg");
}

TEST(ResourceInfo, AssignFromAnotherKindChangesNothing) {
  class TOther : public IIDElement {
   public:
    // TOther's members do nothing; it exists only to be a different subtype of IIDElement.
    void Assign(const IIDElement&) override {}
    QString GetId() const override { return "other"; }
  } other;
  TResourceInfo target = MakeRecord("keep");
  target.Assign(static_cast<const IIDElement&>(other));
  EXPECT_EQ(target.GetId(), "keep");
  EXPECT_EQ(target.GetResName(), "name keep");
}

// After MarkAsRead the update count is 0, and the other compared fields equal those of a fresh
// record built from the same id.
TEST(ResourceInfo, MarkAsReadClearsOnlyTheUpdateCount) {
  TResourceInfo info = MakeRecord("r");
  info.MarkAsRead();
  EXPECT_EQ(info.GetUpdateCount(), 0);
  TResourceInfo expected = MakeRecord("r");
  EXPECT_EQ(info.GetResName(), expected.GetResName());
  EXPECT_EQ(info.GetCurrentEpisode(), expected.GetCurrentEpisode());
  EXPECT_EQ(info.GetStatus(), expected.GetStatus());
  EXPECT_EQ(info.GetLastPlayedEp(), expected.GetLastPlayedEp());
}

}  // namespace
}  // namespace zefo
