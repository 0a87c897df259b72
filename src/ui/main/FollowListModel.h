#pragma once
// The follow list in display order, without any widget: one row per
// followed resource, placed by the follow-list order. The view shows a few
// of these rows at a time through reused entry widgets.

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "data/ResourceInfo.h"
#include "session/FollowListOrder.h"

namespace zefo {

struct TFollowRow {
  QString id;
  IResourceInfoPtr info;
  TOrderKey key;  // as of the last placement or refresh
};

class TFollowListModel {
 public:
  int Count() const { return static_cast<int>(FRows.size()); }
  const TFollowRow& Row(int index) const { return *FRows[static_cast<size_t>(index)]; }
  TFollowRow* Find(const QString& id) const { return FById.value(id).get(); }
  // -1 when the id has no row.
  int IndexOf(const QString& id) const;

  // A new row where the order rules put it, or at the top; its index. An
  // id that has a row already keeps it (and its index is returned).
  int Add(const IResourceInfoPtr& info, bool atTop);
  void Remove(const QString& id);
  void MoveToTop(const QString& id);
  // The record changed (an update, marked read): the row's key is read
  // again; the row stays where it is.
  void Refresh(const QString& id);
  void Clear();

  // Where a row with this key would go now (FindInsertIndex's rule, found
  // by a search over the read, released rows ordered by time).
  int InsertIndex(const TOrderKey& key) const;

 private:
  using TRowPtr = std::shared_ptr<TFollowRow>;
  static TOrderKey KeyOf(const IResourceInfo& info);
  int IndexOfRow(const TFollowRow* row) const;
  void Index(TFollowRow* row);    // into FReferences / FUnread by its key
  void Unindex(TFollowRow* row);  // out of them
  // The lowest display index among the rows of one time.
  int FirstIndexOf(qint64 time) const;

  std::vector<TFollowRow*> FRows;  // display order
  QHash<QString, TRowPtr> FById;
  // The read, released rows by update time: the references of an insert.
  std::multimap<qint64, TFollowRow*> FReferences;
  int FUnread = 0;
};

}  // namespace zefo
