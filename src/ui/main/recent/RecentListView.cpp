/*
 * Keeps the recently watched page as an id order (FOrder, top first) plus each id's latest record
 * (FInfos), and shows it through a TScrolledList that calls back for each slot in view. Every
 * change to the order ends in SetRowCount, which resizes the list and shows the empty label only
 * while the order is empty. Entries are made per slot on first need and reused for whatever row a
 * slot shows next.
 */
#include "ui/main/recent/RecentListView.h"

#include <QEvent>
#include <QLabel>

#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/ScrolledList.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {

// rank is -1 when id is not in order, so the resource goes above the first row order holds; rows
// order lacks give -1, never above rank, so they are passed over. Example: order [a,b,c], rows
// [x,c], id b: rank 1, x gives -1, c gives 2, so index 1.
int InsertIndexInOrder(const QStringList& rows, const QString& id, const QStringList& order) {
  const int rank = order.indexOf(id);
  for (int i = 0; i < rows.size(); ++i)
    if (order.indexOf(rows[i]) > rank) return i;
  return rows.size();
}

TRecentListView::TRecentListView(TScrolledList* list)
    : QObject(list), FList(list), FItemForm(std::make_unique<TResourceListItemForm>()) {
  FList->ShowRow = [this](int slot, int row, const QRect& rect) { ShowRow(slot, row, rect); };
  FList->HideSlot = [this](int slot) {
    // A slot the list hides may never have been shown, so no entry exists for it yet.
    if (slot < static_cast<int>(FSlots.size())) FSlots[static_cast<size_t>(slot)]->hide();
  };
  connect(FList, &TScrolledList::RowsShown, this, [this] { TResourceItem::RefreshHovers(FSlots); });
  FEmpty = MakeChild<QLabel>(FList, "LabelRecentEmpty", FList->rect());
  StyleLabel(FEmpty, 13, "#9AA8B5");
  FEmpty->setAlignment(Qt::AlignCenter);
  FEmpty->setWordWrap(true);
  FEmpty->setText(QStringLiteral("还没有观看记录，看过的节目会出现在这里"));
  FList->installEventFilter(this);
}

bool TRecentListView::eventFilter(QObject* watched, QEvent* event) {
  // Keeps the empty label covering the whole list as it resizes.
  if (watched == FList && event->type() == QEvent::Resize) FEmpty->setGeometry(FList->rect());
  return QObject::eventFilter(watched, event);
}

void TRecentListView::SetRowCount() {
  FList->SetRowCount(FOrder.size());
  FEmpty->setVisible(FOrder.isEmpty());
}

TRecentListView::~TRecentListView() = default;

bool TRecentListView::PutOnTop(const IResourceInfoPtr& info) {
  if (!info) return false;
  const QString id = info->GetResID();
  const bool added = !FInfos.contains(id);
  // The old place is dropped before the prepend, so an id stands in FOrder once; the insert below
  // replaces its record.
  if (!added) FOrder.removeOne(id);
  FOrder.prepend(id);
  FInfos.insert(id, info);
  SetRowCount();
  return added;
}

void TRecentListView::PutInOrder(const IResourceInfoPtr& info, const QStringList& order) {
  // A resource already on the page keeps its place here; only PutOnTop moves one.
  if (!info || FInfos.contains(info->GetResID())) return;
  FOrder.insert(InsertIndexInOrder(FOrder, info->GetResID(), order), info->GetResID());
  FInfos.insert(info->GetResID(), info);
  SetRowCount();
}

void TRecentListView::Refresh(const IResourceInfoPtr& info) {
  if (!info || !FInfos.contains(info->GetResID())) return;
  FInfos.insert(info->GetResID(), info);
  // Relayout repaints the rows in view, so the new record shows if its row is visible.
  FList->Relayout();
}

void TRecentListView::Clear() {
  FOrder.clear();
  FInfos.clear();
  SetRowCount();
}

void TRecentListView::Relayout() { FList->Relayout(); }

TRecentResourceItem* TRecentListView::SlotItem(int slot) {
  while (static_cast<int>(FSlots.size()) <= slot) {
    auto* item = new TRecentResourceItem(FList, FItemForm.get());
    item->setParent(FList);
    BindEntryEvents(item, &Events);
    FSlots.push_back(item);
    // Raised after each new entry so the scroll bar stays above the entries it overlaps.
    FList->ScrollBar()->raise();
  }
  return FSlots[static_cast<size_t>(slot)];
}

void TRecentListView::ShowRow(int slot, int row, const QRect& rect) {
  TRecentResourceItem* item = SlotItem(slot);
  const QString& id = FOrder.at(row);
  item->SetData(FInfos.value(id));
  // The follow state is the follow list's of now, not of when the row came.
  const bool followed = IsFollowed && IsFollowed(id);
  if (item->Followed() != followed) item->SetFollowed(followed);
  item->setGeometry(rect);
  item->show();
}

TRecentResourceItem* TRecentListView::Item(const QString& id) const {
  // Hidden slots can still hold an old ResID, so only entries visible in the list count.
  for (TRecentResourceItem* item : FSlots)
    if (item->isVisibleTo(FList) && item->ResID == id) return item;
  return nullptr;
}

}  // namespace zefo
