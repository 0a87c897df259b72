/*
 * Three free functions set the follow-list order. FindInsertIndex scans a list of order keys to
 * find where a new key goes. OrderBatch sorts a change batch by the update text each change maps
 * to. UpdateTimeKey turns an update text into milliseconds for comparison. None of them keeps
 * state between calls.
 */
#include "ui/main/FollowListOrder.h"

#include <QDateTime>
#include <limits>

namespace zefo {

// A not-released key goes last and an unread key goes first. A read, released key goes just below
// the row with the nearest newer time, or else at the row with the nearest older time, or else
// after the unread rows. For example, with keys [unread, 9, 5] and a new time of 7, newer is index
// 1 (time 9), so the result is 2, between 9 and 5.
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

// This is a bubble sort over n passes. A pair swaps only when both times exist and the first
// compares greater as a string, so equal times keep their relative order.
std::vector<TCollectionChange> OrderBatch(const std::vector<TCollectionChange>& changes,
                                          const TUpdateTimeOf& updateTime) {
  struct TOrdered {
    TCollectionChange change;
    std::optional<QString> time;
  };
  std::vector<TOrdered> ordered;
  ordered.reserve(changes.size());
  for (const TCollectionChange& change : changes) ordered.push_back({change, updateTime(change.first)});
  const size_t n = ordered.size();
  for (size_t p = 0; p < n; ++p) {
    for (size_t i = 0; i + 1 < n - p; ++i) {
      const TOrdered& a = ordered[i];
      const TOrdered& b = ordered[i + 1];
      if (a.time && b.time && a.time->compare(*b.time) > 0) std::swap(ordered[i], ordered[i + 1]);
    }
  }
  std::vector<TCollectionChange> result;
  result.reserve(n);
  for (TOrdered& o : ordered) result.push_back(std::move(o.change));
  return result;
}

// Tries the formats from most to least precise on the trimmed text. Text that fits none gives the
// smallest qint64, which is below every parsed time.
qint64 UpdateTimeKey(const QString& text) {
  for (const char* format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d"}) {
    const QDateTime t = QDateTime::fromString(text.trimmed(), QLatin1String(format));
    if (t.isValid()) return t.toMSecsSinceEpoch();
  }
  return std::numeric_limits<qint64>::min();
}

}  // namespace zefo
