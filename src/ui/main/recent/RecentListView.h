#pragma once
// The recently watched page: the resources the user played, the latest on
// top, shown through a few reused entries (the rows in view, plus one).

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/ResourceInfo.h"
#include "ui/main/entries/T_ResourceItem.h"

class QLabel;

namespace zefo {

class TResourceListItemForm;
class TScrolledList;

// Where a resource new to the page goes when it belongs at a place of order
// (the last history): above the first row that comes later in order; rows
// order does not hold are passed over; below everything when none does.
int InsertIndexInOrder(const QStringList& rows, const QString& id, const QStringList& order);

class TRecentListView : public QObject {
  Q_OBJECT
 public:
  explicit TRecentListView(TScrolledList* list);
  ~TRecentListView() override;

  // Puts the resource on top with this record: its row moves there, or a new
  // row is made. True when the row is new.
  bool PutOnTop(const IResourceInfoPtr& info);
  // A resource new to the page goes where order puts it (InsertIndexInOrder).
  void PutInOrder(const IResourceInfoPtr& info, const QStringList& order);
  // A newer record of a resource on the page, shown where it stands.
  void Refresh(const IResourceInfoPtr& info);
  bool Has(const QString& id) const { return FInfos.contains(id); }
  int Count() const { return FOrder.size(); }
  // Display order, top first.
  const QStringList& Ids() const { return FOrder; }
  IResourceInfoPtr Info(const QString& id) const { return FInfos.value(id); }
  void Clear();
  // The follow list changed: the rows in view show their follow state again.
  void Relayout();

  // The entry showing the resource, while its row is in view.
  TRecentResourceItem* Item(const QString& id) const;
  // Says the page is empty while nothing was played.
  QLabel* EmptyLabel() const { return FEmpty; }

  std::function<bool(const QString& id)> IsFollowed;
  TEntryEvents Events;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  TRecentResourceItem* SlotItem(int slot);
  void SetRowCount();
  void ShowRow(int slot, int row, const QRect& rect);

  TScrolledList* FList;
  std::unique_ptr<TResourceListItemForm> FItemForm;
  QStringList FOrder;
  QHash<QString, IResourceInfoPtr> FInfos;
  std::vector<TRecentResourceItem*> FSlots;  // children of the list
  QLabel* FEmpty;                            // a child of the list
};

}  // namespace zefo
