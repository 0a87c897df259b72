#pragma once
// The follow list in display order, without any widget: one row per
// followed resource, placed by the follow-list order. The view shows a few
// of these rows at a time through reused entry widgets.

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "data/ResourceInfo.h"
#include "session/FollowListOrder.h"

namespace zefo {

// The rows are a linked list numbered in display order, so a row goes in
// and out in constant time and two rows compare by their numbers; the
// indexes are counted again once after a batch of changes, when the view
// asks for a row. A batch of thousands therefore takes linear time.
class TFollowListModel {
 public:
  int Count() const { return static_cast<int>(FById.size()); }
  const TFollowRow& Row(int index) const { return *Rows()[static_cast<size_t>(index)]; }
  TFollowRow* Find(const QString& id) const { return FById.value(id).get(); }
  // -1 when the id has no row.
  int IndexOf(const QString& id) const;

  // A new row where the order rules put it, or at the top; its index. An
  // id that has a row already keeps it (and its index is returned).
  int Add(const IResourceInfoPtr& info, bool atTop);
  // The same without counting the index (for batches).
  void Insert(const IResourceInfoPtr& info, bool atTop);
  // The same with a row made ahead (by MakeFollowRows) for the record, not
  // used before.
  void Insert(const TFollowRowPtr& made, bool atTop);
  void Remove(const QString& id);
  // Room for this many more rows, made once before a batch adds them.
  void Reserve(int more);
  void MoveToTop(const QString& id);
  // The record changed (an update, marked read): the row's key is read
  // again; the row stays where it is.
  void Refresh(const QString& id);
  void Clear();

  // Where a row with this key would go now (FindInsertIndex's rule, found
  // by a search over the read, released rows ordered by time).
  int InsertIndex(const TOrderKey& key) const;

 private:
  using TRowPtr = TFollowRowPtr;
  static TOrderKey KeyOf(const IResourceInfo& info) { return OrderKeyOf(info); }
  const std::vector<TFollowRow*>& Rows() const;
  int IndexOfRow(const TFollowRow* row) const;
  // The row a new row with this key goes above; null: at the bottom.
  TFollowRow* PlaceBefore(const TOrderKey& key) const;
  void Link(TFollowRow* row, TFollowRow* before);
  // A new row, by the key its record has now, into the order and the index.
  void Place(TFollowRow* row, bool atTop);
  void Unlink(TFollowRow* row);
  // Makes room for a number between two neighbours (either may be null).
  void Respace(TFollowRow* above, TFollowRow* below);
  // Numbers the rows anew, evenly spaced, in display order.
  void Renumber();
  void Index(TFollowRow* row);    // into FReferences / FUnread by its key
  void Unindex(TFollowRow* row);  // out of them
  // The first row in display order among the read, released rows of one
  // time.
  TFollowRow* FirstOf(qint64 time) const;

  TFollowRow* FHead = nullptr;
  TFollowRow* FTail = nullptr;
  QHash<QString, TRowPtr> FById;
  // Display order as a vector, counted again when a change made it stale.
  mutable std::vector<TFollowRow*> FRows;
  mutable bool FRowsValid = true;
  // The read, released rows by update time: the references of an insert.
  // Its nodes come from a pool: a batch of thousands of rows takes a few
  // blocks from the allocator, not one per row.
  std::pmr::unsynchronized_pool_resource FReferenceNodes;
  std::pmr::multimap<qint64, TFollowRow*> FReferences{&FReferenceNodes};
  // FirstOf's answers; a time whose first row left is looked up again.
  mutable std::unordered_map<qint64, TFollowRow*> FFirstOfTime;
  int FUnread = 0;
};

}  // namespace zefo
