/*
 * Binds the follow-list model to a scrolled list that asks for rows by slot. ShowRow fills that
 * slot's reused entry widget with the row's record; for the row past the last resource it shows
 * the adding entry instead. HideSlot hides a slot's widgets. Apply runs a change batch through the
 * model (removals, inserts, updates that may move rows to the top), then sets the row count and
 * repaints once. FAddingSlot records which slot shows the adding entry, so that slot is cleared
 * before a resource row reuses it.
 */
#include "ui/main/FollowListView.h"

#include <algorithm>

#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {

TFollowListView::TFollowListView(TScrolledList* list)
    : QObject(list), FList(list), FItemForm(std::make_unique<TResourceListItemForm>()) {
  // The list calls back through these two functions. After rows are shown, the hover states of
  // every slot's entry are refreshed together.
  FList->ShowRow = [this](int slot, int row, const QRect& rect) { ShowRow(slot, row, rect); };
  FList->HideSlot = [this](int slot) { HideSlot(slot); };
  connect(FList, &TScrolledList::RowsShown, this, [this] { TResourceItem::RefreshHovers(FSlots); });
}

TFollowListView::~TFollowListView() = default;

// The count includes one extra row for the adding entry, but only once that entry exists.
void TFollowListView::Reshow() { FList->SetRowCount(FModel.Count() + (FAddingItem ? 1 : 0)); }

void TFollowListView::Apply(const std::vector<TCollectionChange>& changes, const IResourceManager& followList,
                            const std::vector<IResourceInfoPtr>& records,
                            const std::vector<TFollowRowPtr>& rows) {
  // Only added changes need room. For example, a batch of 3 adds and 2 removals reserves 3.
  FModel.Reserve(static_cast<int>(std::count_if(
      changes.begin(), changes.end(), [](const TCollectionChange& c) { return c.second == cnkAdded; })));
  // records is paired with changes by index only when it has exactly one record per change.
  // Otherwise each record is looked up in followList by its id.
  const bool known = records.size() == changes.size();
  // The made rows come in the batch's order; those of records that turned
  // out to be updates are passed over. An added record without one ends
  // their use, so the batch stays linear.
  size_t nextRow = 0;
  // Searches forward from just past the last match. A miss sets nextRow to the end, so every later
  // add in the batch builds its own row.
  const auto madeRowOf = [&rows, &nextRow](const IResourceInfo* info) -> const TFollowRowPtr* {
    for (size_t at = nextRow; at < rows.size(); ++at)
      if (rows[at] && rows[at]->info.get() == info) {
        nextRow = at + 1;
        return &rows[at];
      }
    nextRow = rows.size();
    return nullptr;
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    const TCollectionChange& change = changes[i];
    if (change.second == cnkRemoved) {
      FModel.Remove(change.first);
    } else if (const IResourceInfoPtr info = known ? records[i] : followList.GetItem(change.first)) {
      if (change.second == cnkAdded) {
        const TFollowRowPtr* made = known ? madeRowOf(info.get()) : nullptr;
        if (made)
          FModel.Insert(*made, FNewAtTop);
        else
          FModel.Insert(info, FNewAtTop);
      } else
        Update(info);
    }
  }
  Reshow();
  // A change moves rows (an update goes to the top): every row in view
  // shows another record.
  if (!changes.empty()) FList->RepaintRows();
}

// The row takes the new record and its key is read again. A record with a positive update count is
// also moved to the top.
void TFollowListView::Update(const IResourceInfoPtr& info) {
  const QString id = info->GetResID();
  TFollowRow* row = FModel.Find(id);
  if (!row) return;
  row->info = info;
  FModel.Refresh(id);
  if (info->GetUpdateCount() > 0) FModel.MoveToTop(id);
}

void TFollowListView::EnsureAddingItem(std::function<void()> onClick) {
  // The entry is made only once; later calls keep the first onClick until Clear deletes the entry.
  if (FAddingItemForm) return;
  FAddingItemForm = std::make_unique<TAddingItemForm>();
  FAddingItem = new TAddingItem(FList, FAddingItemForm.get());
  FAddingItem->setParent(FList);
  FAddingItem->OnClick = std::move(onClick);
  FAddingItem->ApplyEvent();
  FAddingItem->hide();
  // Keeps the scroll bar above the newly added child widget.
  FList->ScrollBar()->raise();
  Reshow();
}

TSubsListResourceItem* TFollowListView::SlotItem(int slot) {
  // Entries are made lazily up to the requested slot. Each is bound to Events and marked followed,
  // since every row here is a followed resource.
  while (static_cast<int>(FSlots.size()) <= slot) {
    auto* item = new TSubsListResourceItem(FList, FItemForm.get());
    item->setParent(FList);
    BindEntryEvents(item, &Events);
    item->SetFollowed(true);
    FSlots.push_back(item);
    FList->ScrollBar()->raise();
  }
  return FSlots[static_cast<size_t>(slot)];
}

void TFollowListView::ShowRow(int slot, int row, const QRect& rect) {
  TSubsListResourceItem* item = SlotItem(slot);
  if (row >= FModel.Count()) {
    // The adding entry is the row below the last resource.
    item->hide();
    if (FAddingItem) {
      FAddingItem->setGeometry(rect.x(), rect.y(), rect.width(), FAddingItem->height());
      FAddingItem->show();
      FAddingSlot = slot;
    }
    return;
  }
  // This slot showed the adding entry before. HideSlot hides it and resets FAddingSlot before the
  // resource row takes the slot.
  if (slot == FAddingSlot) HideSlot(slot);
  item->SetData(FModel.Row(row).info);
  item->setGeometry(rect);
  item->show();
}

void TFollowListView::HideSlot(int slot) {
  if (slot < static_cast<int>(FSlots.size())) FSlots[static_cast<size_t>(slot)]->hide();
  if (slot == FAddingSlot) {
    if (FAddingItem) FAddingItem->hide();
    FAddingSlot = -1;
  }
}

TSubsListResourceItem* TFollowListView::Item(const QString& id) const {
  for (TSubsListResourceItem* item : FSlots)
    if (item->isVisibleTo(FList) && item->ResID == id) return item;
  return nullptr;
}

bool TFollowListView::MarkRead(const QString& id) {
  TFollowRow* row = FModel.Find(id);
  if (!row) return false;
  row->info->MarkAsRead();
  FModel.Refresh(id);
  // The row keeps its place, since Refresh does not move it; Relayout lets the visible entries
  // show the read state.
  FList->Relayout();
  return true;
}

void TFollowListView::RefreshTimeDisplays() {
  for (TSubsListResourceItem* item : FSlots)
    if (item->isVisibleTo(FList)) item->RefreshTimeDisplay();
}

void TFollowListView::Clear() {
  FModel.Clear();
  FAddingSlot = -1;
  // Deleting through the QPointer nulls FAddingItem, so Reshow drops the extra row.
  delete FAddingItem.data();
  FAddingItemForm.reset();
  Reshow();
}

}  // namespace zefo
