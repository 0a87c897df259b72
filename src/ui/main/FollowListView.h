#pragma once
// The follow list on its page: the rows of the follow-list model, then the
// "添加资源" entry, shown through a few reused entry widgets (the rows in
// view, plus one). Applies the follow list's change batches as the session
// hands them over; what an update means beyond its row (tray sign, pop-up,
// episode manager) is the session's.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "data/I_Collection.h"
#include "ui/main/FollowListModel.h"
#include "ui/main/entries/T_ResourceItem.h"

namespace zefo {

class TAddingItem;
class TAddingItemForm;
class TResourceListItemForm;
class TScrolledList;

class TFollowListView : public QObject {
  Q_OBJECT
 public:
  explicit TFollowListView(TScrolledList* list);
  ~TFollowListView() override;

  // Applies a batch in the order given (the session's: oldest update
  // first), the rows in view shown once at the end.
  // records, when not empty: the record of each change (as the follow list
  // holds it now), which spares looking each up. rows: rows made ahead for
  // records of the batch, in its order; an added record with one takes it.
  void Apply(const std::vector<TCollectionChange>& changes, const IResourceManager& followList,
             const std::vector<IResourceInfoPtr>& records = {}, const std::vector<TFollowRowPtr>& rows = {});

  // The "添加资源" entry below the rows, made once until Clear; onClick runs
  // on a click.
  void EnsureAddingItem(std::function<void()> onClick);
  // While set, new rows go to the top (resources followed on the library
  // page).
  void SetNewAtTop(bool value) { FNewAtTop = value; }

  // Marks the resource's row read; false when it has none.
  bool MarkRead(const QString& id);
  void RefreshTimeDisplays();
  // Every row and the adding entry go.
  void Clear();

  const TFollowListModel& Model() const { return FModel; }
  // The entry showing the resource, while its row is in view.
  TSubsListResourceItem* Item(const QString& id) const;
  TAddingItem* AddingItem() const { return FAddingItem; }
  int Count() const { return FModel.Count(); }

  // What the entries do (open, play, next, context menu; the follow
  // switch is off: every entry is followed).
  TEntryEvents Events;

 private:
  void Update(const IResourceInfoPtr& info);
  void ShowRow(int slot, int row, const QRect& rect);
  void HideSlot(int slot);
  TSubsListResourceItem* SlotItem(int slot);
  void Reshow();

  TScrolledList* FList;
  TFollowListModel FModel;
  std::unique_ptr<TResourceListItemForm> FItemForm;
  std::unique_ptr<TAddingItemForm> FAddingItemForm;
  QPointer<TAddingItem> FAddingItem;
  // The reused entries, one per slot of the list; children of the list.
  std::vector<TSubsListResourceItem*> FSlots;
  int FAddingSlot = -1;  // the slot showing the adding entry
  bool FNewAtTop = false;
};

}  // namespace zefo
