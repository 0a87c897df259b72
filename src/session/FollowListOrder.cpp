#include "session/FollowListOrder.h"

#include <algorithm>

namespace zefo {

int FindInsertIndex(const std::vector<TOrderKey>& entries, const TOrderKey& entry) {
  if (entry.notReleased) return static_cast<int>(entries.size());
  if (entry.unread) return 0;
  int newer = -1, older = -1, unread = 0;
  qint64 newerTime = 0, olderTime = 0;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const TOrderKey& other = entries[static_cast<size_t>(i)];
    if (other.unread) {
      ++unread;
      continue;
    }
    // A show that is not out yet says nothing about where a released one
    // belongs: it always sits at the bottom.
    if (other.notReleased) continue;
    if (other.updateTime > entry.updateTime && (newer < 0 || other.updateTime < newerTime)) {
      newer = i;
      newerTime = other.updateTime;
    } else if (other.updateTime < entry.updateTime && (older < 0 || other.updateTime > olderTime)) {
      older = i;
      olderTime = other.updateTime;
    }
  }
  if (newer >= 0) return newer + 1;
  if (older >= 0) return older;
  return unread;
}

std::vector<TCollectionChange> OrderBatch(const std::vector<TCollectionChange>& changes,
                                          const TUpdateTimeOf& updateTime) {
  struct TOrdered {
    TCollectionChange change;
    std::optional<QString> time;
  };
  std::vector<TOrdered> ordered;
  ordered.reserve(changes.size());
  for (const TCollectionChange& change : changes) ordered.push_back({change, updateTime(change.first)});
  // What the bubble sort of the rule gives, in n log n: a change without a
  // time is never swapped, so nothing passes it, and between two such
  // changes the bubble sort is a stable sort by time.
  const auto byTime = [](const TOrdered& a, const TOrdered& b) { return a.time->compare(*b.time) < 0; };
  for (auto begin = ordered.begin(); begin != ordered.end();) {
    const auto end = std::find_if(begin, ordered.end(), [](const TOrdered& o) { return !o.time; });
    std::stable_sort(begin, end, byTime);
    begin = end == ordered.end() ? end : end + 1;
  }
  std::vector<TCollectionChange> result;
  result.reserve(ordered.size());
  for (TOrdered& o : ordered) result.push_back(std::move(o.change));
  return result;
}

std::vector<TCollectionPair> InUpdateOrder(const ICollection& list) {
  struct TTimed {
    QString time;
    TCollectionPair pair;
  };
  std::vector<TTimed> timed;
  {
    std::vector<TCollectionPair> elements = list.toArray();
    timed.reserve(elements.size());
    for (TCollectionPair& pair : elements) {
      const IResourceInfo* info = pair.second ? pair.second->AsResourceInfo() : nullptr;
      if (!info) return {};
      timed.push_back({info->GetUpdateTime(), std::move(pair)});
    }
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const TTimed& a, const TTimed& b) { return a.time.compare(b.time) < 0; });
  std::vector<TCollectionPair> ordered;
  ordered.reserve(timed.size());
  for (TTimed& t : timed) ordered.push_back(std::move(t.pair));
  return ordered;
}

TOrderKey OrderKeyOf(const IResourceInfo& info) {
  return {info.GetUpdateTimeKey(), info.GetUpdateCount() != 0, info.GetPlayStatus() == psNotReleased};
}

std::vector<TFollowRowPtr> MakeFollowRows(const std::vector<TCollectionPair>& elements) {
  std::vector<TFollowRowPtr> rows;
  rows.reserve(elements.size());
  for (const auto& pair : elements) {
    IResourceInfo* info = pair.second ? pair.second->AsResourceInfo() : nullptr;
    if (!info) {
      rows.push_back(nullptr);
      continue;
    }
    auto row = std::make_shared<TFollowRow>();
    row->id = info->GetResID();
    row->info = IResourceInfoPtr(pair.second, info);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zefo
