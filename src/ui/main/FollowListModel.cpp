#include "ui/main/FollowListModel.h"

#include <algorithm>
#include <limits>

namespace zefo {

namespace {
// Rows are numbered this far apart, from the middle of the range, so that
// thousands of rows can go in between and above before the list is
// numbered again.
constexpr quint64 kSpacing = quint64(1) << 32;
constexpr quint64 kMiddle = quint64(1) << 62;
// The gap a crowded stretch is spread to, at least.
constexpr quint64 kRoom = quint64(1) << 20;

// A number between two rows' (null: the list's end on that side); false
// when none is left.
bool NumberBetween(const TFollowRow* above, const TFollowRow* below, quint64& number) {
  if (!above && !below) {
    number = kMiddle;
    return true;
  }
  const quint64 low = above ? above->order : 0;
  const quint64 high = below ? below->order : std::numeric_limits<quint64>::max();
  if (high - low < 2) return false;
  if (!above && high - low > kSpacing)
    number = high - kSpacing;
  else if (!below && high - low > kSpacing)
    number = low + kSpacing;
  else
    number = low + (high - low) / 2;
  return true;
}
}  // namespace

const std::vector<TFollowRow*>& TFollowListModel::Rows() const {
  if (!FRowsValid) {
    FRows.clear();
    FRows.reserve(static_cast<size_t>(FById.size()));
    for (TFollowRow* row = FHead; row; row = row->next) {
      row->index = static_cast<int>(FRows.size());
      FRows.push_back(row);
    }
    FRowsValid = true;
  }
  return FRows;
}

int TFollowListModel::IndexOfRow(const TFollowRow* row) const {
  if (!row) return -1;
  Rows();
  return row->index;
}

int TFollowListModel::IndexOf(const QString& id) const { return IndexOfRow(Find(id)); }

void TFollowListModel::Link(TFollowRow* row, TFollowRow* before) {
  TFollowRow* above = before ? before->prev : FTail;
  if (!NumberBetween(above, before, row->order)) {
    Respace(above, before);
    (void)NumberBetween(above, before, row->order);
  }
  row->prev = above;
  row->next = before;
  (above ? above->next : FHead) = row;
  (before ? before->prev : FTail) = row;
  FRowsValid = false;
}

void TFollowListModel::Unlink(TFollowRow* row) {
  (row->prev ? row->prev->next : FHead) = row->next;
  (row->next ? row->next->prev : FTail) = row->prev;
  row->prev = row->next = nullptr;
  FRowsValid = false;
}

void TFollowListModel::Respace(TFollowRow* above, TFollowRow* below) {
  // Rows put in at one place again and again crowd there: the stretch
  // around it is widened, doubling, until the numbers its neighbours leave
  // give every row of it room, and then spread evenly. Each stretch is
  // spread at most once per doubling of what goes in, so a batch stays
  // linear; only a crowded list as a whole is numbered anew.
  TFollowRow* first = above ? above : below;
  TFollowRow* last = below ? below : above;
  quint64 count = above && below ? 2 : 1;
  for (quint64 widen = 1;; widen *= 2) {
    for (quint64 i = 0; i < widen; ++i) {
      if (first->prev) {
        first = first->prev;
        ++count;
      }
      if (last->next) {
        last = last->next;
        ++count;
      }
    }
    if (!first->prev && !last->next) break;
    const quint64 low = first->prev ? first->prev->order : 0;
    const quint64 high = last->next ? last->next->order : std::numeric_limits<quint64>::max();
    const quint64 step = (high - low) / (count + 1);
    if (step < kRoom) continue;
    quint64 number = low;
    for (TFollowRow* row = first;; row = row->next) {
      number += step;
      row->order = number;
      if (row == last) break;
    }
    return;
  }
  Renumber();
}

void TFollowListModel::Renumber() {
  // The order stays, so FFirstOfTime stays true.
  quint64 number = kMiddle;
  for (TFollowRow* row = FHead; row; row = row->next, number += kSpacing) row->order = number;
}

void TFollowListModel::Index(TFollowRow* row) {
  if (row->key.unread) {
    ++FUnread;
    return;
  }
  if (row->key.notReleased) return;
  FReferences.emplace(row->key.updateTime, row);
  const auto first = FFirstOfTime.find(row->key.updateTime);
  if (first != FFirstOfTime.end() && row->order < first->second->order) first->second = row;
}

void TFollowListModel::Unindex(TFollowRow* row) {
  if (row->key.unread) {
    --FUnread;
    return;
  }
  if (row->key.notReleased) return;
  const auto first = FFirstOfTime.find(row->key.updateTime);
  if (first != FFirstOfTime.end() && first->second == row) FFirstOfTime.erase(first);
  const auto [begin, end] = FReferences.equal_range(row->key.updateTime);
  for (auto it = begin; it != end; ++it)
    if (it->second == row) {
      FReferences.erase(it);
      return;
    }
}

TFollowRow* TFollowListModel::FirstOf(qint64 time) const {
  if (const auto known = FFirstOfTime.find(time); known != FFirstOfTime.end()) return known->second;
  TFollowRow* best = nullptr;
  const auto [begin, end] = FReferences.equal_range(time);
  for (auto it = begin; it != end; ++it)
    if (!best || it->second->order < best->order) best = it->second;
  if (best) FFirstOfTime.emplace(time, best);
  return best;
}

TFollowRow* TFollowListModel::PlaceBefore(const TOrderKey& key) const {
  if (key.notReleased) return nullptr;
  if (key.unread) return FHead;
  // The next newer time: below the first row that has it.
  if (const auto newer = FReferences.upper_bound(key.updateTime); newer != FReferences.end())
    return FirstOf(newer->first)->next;
  // Else the next older time: above the first row that has it.
  if (const auto older = FReferences.lower_bound(key.updateTime); older != FReferences.begin())
    return FirstOf(std::prev(older)->first);
  // Else at the index that counts the unread rows.
  const std::vector<TFollowRow*>& rows = Rows();
  return FUnread < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(FUnread)] : nullptr;
}

int TFollowListModel::InsertIndex(const TOrderKey& key) const {
  const TFollowRow* before = PlaceBefore(key);
  return before ? IndexOfRow(before) : Count();
}

void TFollowListModel::Insert(const IResourceInfoPtr& info, bool atTop) {
  const QString id = info->GetResID();
  // One look-up of the id, which makes its place when it has none.
  TRowPtr& slot = FById[id];
  if (slot) return;
  slot = std::make_shared<TFollowRow>();
  slot->id = id;
  slot->info = info;
  Place(slot.get(), atTop);
}

void TFollowListModel::Insert(const TFollowRowPtr& made, bool atTop) {
  TRowPtr& slot = FById[made->id];
  if (slot) return;
  slot = made;
  Place(slot.get(), atTop);
}

void TFollowListModel::Place(TFollowRow* row, bool atTop) {
  row->key = KeyOf(*row->info);
  Link(row, atTop ? FHead : PlaceBefore(row->key));
  Index(row);
}

int TFollowListModel::Add(const IResourceInfoPtr& info, bool atTop) {
  Insert(info, atTop);
  return IndexOf(info->GetResID());
}

void TFollowListModel::Reserve(int more) {
  // QHash::reserve rehashes even when there is room: only when there is none.
  if (const qsizetype needed = FById.size() + more; needed > FById.capacity()) FById.reserve(needed);
}

void TFollowListModel::Remove(const QString& id) {
  const TRowPtr row = FById.take(id);
  if (!row) return;
  Unindex(row.get());
  Unlink(row.get());
}

void TFollowListModel::MoveToTop(const QString& id) {
  TFollowRow* row = Find(id);
  if (!row || row == FHead) return;
  Unlink(row);
  Link(row, FHead);
  // Now above every other row: the first of its time, if it is a reference.
  if (!row->key.unread && !row->key.notReleased) FFirstOfTime[row->key.updateTime] = row;
}

void TFollowListModel::Refresh(const QString& id) {
  TFollowRow* row = Find(id);
  if (!row) return;
  Unindex(row);
  row->key = KeyOf(*row->info);
  Index(row);
}

void TFollowListModel::Clear() {
  FHead = FTail = nullptr;
  FById.clear();
  FRows.clear();
  FRowsValid = true;
  FReferences.clear();
  FFirstOfTime.clear();
  FUnread = 0;
}

}  // namespace zefo
