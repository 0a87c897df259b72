/*
 * Keeps only a row count and an offset, and gives widgets to just the rows in view: Relayout works
 * out the first visible row and asks the owner through ShowRow to fill each slot, then HideSlot
 * empties the slots the last pass used beyond this one. Bar reports are snapped, then laid out
 * again; resizes and row-count changes refit the bar first.
 */
#include "ui/main/entries/ScrolledList.h"

#include "ui/widgets/Skin.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

constexpr int kBarWidth = 8;

}  // namespace

TScrolledList::TScrolledList(QWidget* parent, const QString& name, const QString& barName, int gap)
    : QWidget(parent), FGap(gap) {
  setObjectName(name);
  FBar = new TVScrollBar(this);
  FBar->setObjectName(barName);
  InstallScrollPictures(FBar);
  FBar->m_OnScroll = [this](TVScrollBar*, int& position) { OnScroll(position); };
  FBar->hide();
  FBar->raise();
}

int TScrolledList::ViewHeight() const {
  // The view is the list area (this page's parent), as the bars have always
  // measured it.
  return parentWidget() ? parentWidget()->height() : height();
}

int TScrolledList::RowWidth() const { return width() - (FBar->isVisibleTo(this) ? FBar->width() + FGap : 0); }

int TScrolledList::SnapScroll(int position, int page) {
  const int snapped = kListEntryHeight * ((position + page) / kListEntryHeight) - page;
  return snapped < 0 ? 0 : snapped;
}

void TScrolledList::SetRowCount(int rows) {
  FRowCount = rows;
  FitScrollBar();
  // Fewer rows: the view never shows empty space below the last row.
  const int last = std::max(0, FRowCount * kListEntryHeight - ViewHeight());
  if (FScrollPos > last) {
    FScrollPos = SnapScroll(last, ViewHeight());
    FBar->SetPosition(FScrollPos);
  }
  Relayout();
}

void TScrolledList::FitScrollBar() {
  FBar->SetPageSize(ViewHeight());
  FBar->SetMin(0);
  FBar->SetMax(FRowCount * kListEntryHeight);
  FBar->setVisible(FBar->PageSize() < FBar->Max());
}

void TScrolledList::Relayout() {
  const int first = FScrollPos / kListEntryHeight;
  const int top = first * kListEntryHeight - FScrollPos;
  // Example: offset 70 and height 300 give first row 0 at top -70 and six slots: 300 / 74 rounded
  // up, plus one for the row cut at the top.
  const int slotCount = (height() + kListEntryHeight - 1) / kListEntryHeight + 1;
  const int width = RowWidth();
  int slot = 0;
  for (; slot < slotCount && first + slot < FRowCount; ++slot)
    if (ShowRow)
      ShowRow(slot, first + slot, QRect(0, top + slot * kListEntryHeight, width, kListEntryHeight));
  for (int unused = slot; unused < FSlotsShown; ++unused)
    if (HideSlot) HideSlot(unused);
  FSlotsShown = slot;
  emit RowsShown();
}

void TScrolledList::RepaintRows() {
  // One rectangle over the rows area, leaving out the bar, then each visible child marks itself.
  update(0, 0, RowWidth(), height());
  for (QWidget* part : findChildren<QWidget*>())
    if (part->isVisible()) part->update();
}

void TScrolledList::Wheel(int delta) { FBar->SetPosition(FScrollPos - delta); }

void TScrolledList::OnScroll(int& position) {
  // While the window is hidden, bar reports leave the offset and the rows unchanged.
  if (!window()->isVisible()) return;
  const int snapped = SnapScroll(position, FBar->PageSize());
  if (snapped != position) {
    FBar->SetPosition(snapped);  // reports again, with the snapped position
    return;
  }
  if (snapped == FScrollPos) return;
  FScrollPos = snapped;
  Relayout();
}

void TScrolledList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FBar->setGeometry(width() - kBarWidth, 0, kBarWidth, height());
  FitScrollBar();
  Relayout();
}

}  // namespace zefo
