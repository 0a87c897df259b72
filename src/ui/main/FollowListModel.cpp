#include "ui/main/FollowListModel.h"

#include <algorithm>

namespace zefo {

TOrderKey TFollowListModel::KeyOf(const IResourceInfo& info) {
  return {info.GetUpdateTimeKey(), info.GetUpdateCount() != 0, info.GetPlayStatus() == psNotReleased};
}

int TFollowListModel::IndexOfRow(const TFollowRow* row) const {
  const auto it = std::find(FRows.begin(), FRows.end(), row);
  return it == FRows.end() ? -1 : static_cast<int>(it - FRows.begin());
}

int TFollowListModel::IndexOf(const QString& id) const { return IndexOfRow(Find(id)); }

void TFollowListModel::Index(TFollowRow* row) {
  if (row->key.unread)
    ++FUnread;
  else if (!row->key.notReleased)
    FReferences.emplace(row->key.updateTime, row);
}

void TFollowListModel::Unindex(TFollowRow* row) {
  if (row->key.unread) {
    --FUnread;
    return;
  }
  if (row->key.notReleased) return;
  const auto [first, last] = FReferences.equal_range(row->key.updateTime);
  for (auto it = first; it != last; ++it)
    if (it->second == row) {
      FReferences.erase(it);
      return;
    }
}

int TFollowListModel::FirstIndexOf(qint64 time) const {
  int best = -1;
  const auto [first, last] = FReferences.equal_range(time);
  for (auto it = first; it != last; ++it) {
    const int index = IndexOfRow(it->second);
    if (best < 0 || index < best) best = index;
  }
  return best;
}

int TFollowListModel::InsertIndex(const TOrderKey& key) const {
  if (key.notReleased) return Count();
  if (key.unread) return 0;
  // The next newer time: below the first row that has it.
  if (const auto newer = FReferences.upper_bound(key.updateTime); newer != FReferences.end())
    return FirstIndexOf(newer->first) + 1;
  // Else the next older time: above the first row that has it.
  if (const auto older = FReferences.lower_bound(key.updateTime); older != FReferences.begin())
    return FirstIndexOf(std::prev(older)->first);
  return FUnread;
}

int TFollowListModel::Add(const IResourceInfoPtr& info, bool atTop) {
  const QString id = info->GetResID();
  if (const TRowPtr& known = FById.value(id)) return IndexOfRow(known.get());
  auto row = std::make_shared<TFollowRow>();
  row->id = id;
  row->info = info;
  row->key = KeyOf(*info);
  const int index = atTop ? 0 : InsertIndex(row->key);
  FRows.insert(FRows.begin() + index, row.get());
  Index(row.get());
  FById.insert(id, std::move(row));
  return index;
}

void TFollowListModel::Remove(const QString& id) {
  const TRowPtr row = FById.take(id);
  if (!row) return;
  Unindex(row.get());
  FRows.erase(std::find(FRows.begin(), FRows.end(), row.get()));
}

void TFollowListModel::MoveToTop(const QString& id) {
  TFollowRow* row = Find(id);
  if (!row) return;
  const auto it = std::find(FRows.begin(), FRows.end(), row);
  std::rotate(FRows.begin(), it, it + 1);
}

void TFollowListModel::Refresh(const QString& id) {
  TFollowRow* row = Find(id);
  if (!row) return;
  Unindex(row);
  row->key = KeyOf(*row->info);
  Index(row);
}

void TFollowListModel::Clear() {
  FRows.clear();
  FById.clear();
  FReferences.clear();
  FUnread = 0;
}

}  // namespace zefo
