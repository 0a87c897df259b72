// The follow list's order rules on their own: no window, no service.

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <random>

#include "data/T_Collection.h"
#include "session/FollowListOrder.h"
#include "shell/Defines.h"

namespace zefo {
namespace {

struct TShow {
  const char* id;
  const char* time;
  bool unread;
  bool notReleased;
};

// Applies a start-up batch the way the window does: the batch order, then
// each entry at its insert index.
QStringList BuildList(const std::vector<TShow>& shows) {
  std::vector<TCollectionChange> batch;
  for (const TShow& s : shows) batch.emplace_back(QString::fromLatin1(s.id), cnkAdded);
  const auto find = [&](const QString& id) -> const TShow* {
    for (const TShow& s : shows)
      if (id == QLatin1String(s.id)) return &s;
    return nullptr;
  };
  QStringList order;
  std::vector<TOrderKey> keys;
  for (const TCollectionChange& change :
       OrderBatch(batch, [&](const QString& id) { return std::optional<QString>(find(id)->time); })) {
    const TShow* s = find(change.first);
    const TOrderKey key{UpdateTimeKey(QString::fromLatin1(s->time)), s->unread, s->notReleased};
    const int at = FindInsertIndex(keys, key);
    keys.insert(keys.begin() + at, key);
    order.insert(at, change.first);
  }
  return order;
}

TEST(FollowListOrderTest, AStartUpListRunsUnreadThenNewestFirstThenNotReleased) {
  const struct {
    const char* name;
    std::vector<TShow> shows;
    QStringList expected;
  } cases[] = {
      {"the reference list",
       {{"A", "2026-01-10 20:00:00", false, false},
        {"B", "2026-03-10 20:00:00", false, false},
        {"C", "2026-02-10 20:00:00", false, true},
        {"D", "2026-02-20 20:00:00", true, false},
        {"E", "2026-04-10 20:00:00", false, false}},
       {"D", "E", "B", "A", "C"}},
      {"a show of this week above one of last year, whatever is not out yet",
       {{"old", "2025-12-01 08:00:00", false, false},
        {"soon1", "2026-12-01 08:00:00", false, true},
        {"week", "2026-12-10 08:00:00", false, false},
        {"soon2", "2026-06-01 08:00:00", false, true}},
       {"week", "old", "soon2", "soon1"}},
      {"only shows not out yet, then a released one",
       {{"soon", "2026-12-01 08:00:00", false, true}, {"out", "2020-01-01 08:00:00", false, false}},
       {"out", "soon"}},
      {"unread shows stay above read ones",
       {{"u1", "2026-01-01 08:00:00", true, false},
        {"r1", "2026-12-01 08:00:00", false, false},
        {"u2", "2026-02-01 08:00:00", true, false}},
       {"u2", "u1", "r1"}},
      {"an unreadable time sorts as the oldest",
       {{"bad", "不是时间", false, false}, {"good", "2026-01-01 08:00:00", false, false}},
       {"good", "bad"}},
      {"an equal time is no reference; a later one goes above the first met",
       {{"x", "2026-05-01 08:00:00", false, false},
        {"y", "2026-05-01 08:00:00", false, false},
        {"z", "2026-06-01 08:00:00", false, false}},
       {"z", "y", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildList(c.shows), c.expected) << c.name;
}

TEST(FollowListOrderTest, InsertIndexByRule) {
  const TOrderKey unread{100, true, false}, soon{500, false, true};
  const auto read = [](qint64 t) { return TOrderKey{t, false, false}; };
  const std::vector<TOrderKey> list = {unread, read(300), read(200), read(100), soon};
  const struct {
    const char* name;
    TOrderKey entry;
    int expected;
  } cases[] = {
      {"not released: last", {999, false, true}, 5},
      {"unread: top", {1, true, false}, 0},
      {"newest read: below the unread", read(400), 1},
      {"between two", read(250), 2},
      {"oldest", read(50), 4},
      {"equal to one: below the next newer", read(200), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(FindInsertIndex(list, c.entry), c.expected) << c.name;
}

TEST(FollowListOrderTest, ABatchRunsOldestUpdateFirstAndLeavesGoneOnesInPlace) {
  const std::vector<TCollectionChange> batch = {
      {"t3", cnkAdded}, {"gone", cnkRemoved}, {"t1", cnkUpdated}, {"t2", cnkAdded}};
  const auto time = [](const QString& id) -> std::optional<QString> {
    if (id == QLatin1String("gone")) return std::nullopt;
    return QStringLiteral("2026-12-0%1 08:00:00").arg(id.right(1));
  };
  QStringList ids;
  for (const TCollectionChange& c : OrderBatch(batch, time)) ids << c.first;
  // A change of a resource that is gone is never swapped: t3 stays above it.
  EXPECT_EQ(ids, (QStringList{"t3", "gone", "t1", "t2"}));
  EXPECT_TRUE(OrderBatch({}, time).empty());
}

TEST(FollowListOrderTest, ABatchComesOutAsTheBubbleSortOfTheRuleOrdersIt) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(random() % 40);
    std::vector<TCollectionChange> batch;
    QHash<QString, std::optional<QString>> times;
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("c%1").arg(i);
      batch.emplace_back(id, cnkUpdated);
      times.insert(id, random() % 6 == 0
                           ? std::nullopt
                           : std::optional<QString>(QStringLiteral("2026-12-0%1").arg(random() % 4)));
    }
    std::vector<TCollectionChange> bubbled = batch;
    for (int p = 0; p < n; ++p)
      for (int i = 0; i + 1 < n - p; ++i) {
        const auto& a = times[bubbled[static_cast<size_t>(i)].first];
        const auto& b = times[bubbled[static_cast<size_t>(i + 1)].first];
        if (a && b && a->compare(*b) > 0)
          std::swap(bubbled[static_cast<size_t>(i)], bubbled[static_cast<size_t>(i + 1)]);
      }
    EXPECT_EQ(OrderBatch(batch, [&](const QString& id) { return times[id]; }), bubbled) << "round " << round;
  }
}

// A whole list ordered ahead (on the request's thread) comes out as the
// batch that brings it is ordered; a list with something other than a
// resource record is left to the batch.
TEST(FollowListOrderTest, AListInUpdateOrderIsTheOrderOfTheBatchThatBringsIt) {
  std::mt19937 random(11);
  TCollection list;
  for (int i = 0; i < 300; ++i) {
    auto r = std::make_shared<TResourceInfo>();
    r->FdwResID = QStringLiteral("r%1").arg(i);
    r->FstrUpdateTime = QStringLiteral("2026-12-0%1 08:00:00").arg(random() % 5);  // many equal
    list.Add(r->FdwResID, r);
  }
  std::vector<TCollectionChange> batch;
  for (const auto& [id, element] : list.toArray()) batch.emplace_back(id, cnkAdded);
  const auto time = [&list](const QString& id) {
    return std::optional<QString>(std::dynamic_pointer_cast<IResourceInfo>(list.Get(id))->GetUpdateTime());
  };
  std::vector<TCollectionChange> ahead;
  for (const auto& [id, element] : InUpdateOrder(list)) ahead.emplace_back(id, cnkAdded);
  EXPECT_EQ(ahead, OrderBatch(batch, time));

  class TOther : public IIDElement {
   public:
    void Assign(const IIDElement&) override {}
    QString GetId() const override { return QStringLiteral("other"); }
  };
  list.Add(QStringLiteral("other"), std::make_shared<TOther>());
  EXPECT_TRUE(InUpdateOrder(list).empty());
}

}  // namespace
}  // namespace zefo
