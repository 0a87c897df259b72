// The follow-list model: rows in display order, placed by a search over the
// read rows ordered by time, with the same result as the scan of the rule.

#include <gtest/gtest.h>

#include <QStringList>
#include <random>

#include "ui/main/FollowListModel.h"

namespace zefo {
namespace {

std::shared_ptr<TResourceInfo> Record(const QString& id, const QString& time, int updates, bool notReleased) {
  auto r = std::make_shared<TResourceInfo>();
  r->FdwResID = id;
  r->FstrUpdateTime = time;
  r->FUpdateCount = updates;
  r->FPlayStatus = notReleased ? psNotReleased : psUpdating;
  return r;
}

QStringList Ids(const TFollowListModel& model) {
  QStringList ids;
  for (int i = 0; i < model.Count(); ++i) ids << model.Row(i).id;
  return ids;
}

// The rule as the window applied it before: a scan over every row's key as
// its record stands now.
class TScanList {
 public:
  void Add(const IResourceInfoPtr& info, bool atTop) {
    std::vector<TOrderKey> keys;
    for (const IResourceInfoPtr& r : FRows) keys.push_back(KeyOf(*r));
    const int at = atTop ? 0 : FindInsertIndex(keys, KeyOf(*info));
    FRows.insert(FRows.begin() + at, info);
  }
  void Remove(const QString& id) {
    FRows.erase(std::find_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r->GetResID() == id; }));
  }
  void MoveToTop(const QString& id) {
    const auto it =
        std::find_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r->GetResID() == id; });
    std::rotate(FRows.begin(), it, it + 1);
  }
  QStringList Ids() const {
    QStringList ids;
    for (const IResourceInfoPtr& r : FRows) ids << r->GetResID();
    return ids;
  }

 private:
  static TOrderKey KeyOf(const IResourceInfo& r) {
    return {r.GetUpdateTimeKey(), r.GetUpdateCount() != 0, r.GetPlayStatus() == psNotReleased};
  }
  std::vector<IResourceInfoPtr> FRows;
};

TEST(FollowListModelTest, PlacesRowsExactlyAsTheScanOfTheRuleDoes) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TFollowListModel model;
    TScanList scan;
    std::vector<std::shared_ptr<TResourceInfo>> live;
    for (int step = 0; step < 600; ++step) {
      const int op = live.empty() ? 0 : pick(10);
      if (op <= 4) {  // add; few distinct days, so equal times are common
        const auto r =
            Record(QStringLiteral("r%1").arg(step),
                   pick(8) == 0 ? QStringLiteral("不是时间")
                                : QStringLiteral("2026-0%1-1%2 08:00:00").arg(1 + pick(3)).arg(pick(4)),
                   pick(4) == 0 ? 2 : 0, pick(6) == 0);
        const bool atTop = pick(10) == 0;
        model.Add(r, atTop);
        scan.Add(r, atTop);
        live.push_back(r);
      } else if (op <= 5) {  // stop following
        const int i = pick(static_cast<int>(live.size()));
        model.Remove(live[static_cast<size_t>(i)]->FdwResID);
        scan.Remove(live[static_cast<size_t>(i)]->FdwResID);
        live.erase(live.begin() + i);
      } else if (op <= 7) {  // marked read, in place
        const auto& r = live[static_cast<size_t>(pick(static_cast<int>(live.size())))];
        r->MarkAsRead();
        model.Refresh(r->FdwResID);
      } else {  // news: a new time, unread, to the top
        const auto& r = live[static_cast<size_t>(pick(static_cast<int>(live.size())))];
        r->FstrUpdateTime = QStringLiteral("2026-0%1-2%2 08:00:00").arg(1 + pick(3)).arg(pick(4));
        r->FUpdateCount = 1;
        model.Refresh(r->FdwResID);
        model.MoveToTop(r->FdwResID);
        scan.MoveToTop(r->FdwResID);
      }
      ASSERT_EQ(Ids(model), scan.Ids()) << "seed " << seed << " step " << step;
    }
  }
}

TEST(FollowListModelTest, RowsAreFoundByIdAndKeptOncePerId) {
  TFollowListModel model;
  const auto a = Record("a", "2026-01-01 08:00:00", 0, false);
  EXPECT_EQ(model.Add(a, false), 0);
  EXPECT_EQ(model.Add(Record("b", "2026-02-01 08:00:00", 0, false), false), 0);
  EXPECT_EQ(model.Add(Record("a", "2026-03-01 08:00:00", 0, false), false), 1) << "a known id keeps its row";
  EXPECT_EQ(model.IndexOf("a"), 1);
  EXPECT_EQ(model.Find("a")->info, a);
  EXPECT_EQ(model.IndexOf("x"), -1);
  model.Remove("x");  // nothing
  model.MoveToTop("a");
  EXPECT_EQ(Ids(model), (QStringList{"a", "b"}));
  model.Clear();
  EXPECT_EQ(model.Count(), 0);
  EXPECT_EQ(model.Find("a"), nullptr);
}

// Rows made ahead (on the thread that converted a reply) go where rows made
// on the spot would, their keys read as they are placed; a made row of an id
// that has a row already is not taken.
TEST(FollowListModelTest, RowsMadeAheadArePlacedAsRowsMadeOnTheSpot) {
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<TCollectionPair> batch;
  for (int i = 0; i < 300; ++i) {
    const auto r = Record(QStringLiteral("r%1").arg(i),
                          QStringLiteral("2026-0%1-1%2 08:00:00").arg(1 + pick(3)).arg(pick(4)),
                          pick(5) == 0 ? 1 : 0, pick(8) == 0);
    batch.emplace_back(r->FdwResID, r);
  }
  batch.emplace_back(QStringLiteral("r0"), Record("r0", "2026-09-09 08:00:00", 0, false));  // a second r0
  const std::vector<TFollowRowPtr> made = MakeFollowRows(batch);
  ASSERT_EQ(made.size(), batch.size());
  // Changed after the rows were made: the key is the record's as it is placed.
  auto* changed = static_cast<TResourceInfo*>(batch[10].second.get());
  changed->FUpdateCount = changed->FUpdateCount ? 0 : 3;

  TFollowListModel onTheSpot, ahead;
  for (size_t i = 0; i < batch.size(); ++i) {
    const auto info = std::dynamic_pointer_cast<IResourceInfo>(batch[i].second);
    const bool atTop = i % 50 == 7;
    onTheSpot.Insert(info, atTop);
    ahead.Insert(made[i], atTop);
  }
  EXPECT_EQ(Ids(ahead), Ids(onTheSpot));
  EXPECT_EQ(ahead.Count(), 300);
  EXPECT_EQ(ahead.Find("r0")->info, batch[0].second) << "the first row of an id stays";
  EXPECT_EQ(ahead.Find("r10")->key.unread, changed->FUpdateCount != 0);
}

}  // namespace
}  // namespace zefo
