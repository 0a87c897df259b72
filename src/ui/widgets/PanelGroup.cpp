/*
 * Places each panel directly below the previous one in list order, starting from the anchor's top,
 * so a scroll offset on the first panel carries down the whole stack. Insert and Remove refresh
 * the anchor first, realign from the changed index and adjust the summed height. Both of them, and
 * Clear, report through OnContentChange; Move does not. While alignment is suppressed, no panel
 * moves and the anchor stays put.
 */
#include "ui/widgets/PanelGroup.h"

namespace zefo {

TPanelContainer::TPanelContainer(QWidget* parent) : TPanel(parent) {}

void TPanelContainer::Insert(int index, QWidget* panel) {
  // The anchor is taken before the list changes, so a new first panel lands where the old first
  // panel's top was.
  UpdateBase();
  panel->setParent(this);
  // Panels always take the container's width; only their own height is kept.
  panel->resize(width(), panel->height());
  panel->show();
  // An index past either end is clamped; e.g. 10 in a list of 3 appends at 3.
  index = qBound(0, index, FChildList.size());
  FChildList.insert(index, panel);
  ReAlignFrom(index);
  FContentHeight += panel->height();
  NotifyContentChange();
}

void TPanelContainer::Remove(QWidget* panel) {
  UpdateBase();
  const int index = FChildList.indexOf(panel);
  if (index < 0) return;
  panel->hide();
  panel->setParent(nullptr);
  FChildList.removeAt(index);
  ReAlignFrom(index);
  FContentHeight -= panel->height();
  // An empty stack keeps no anchor to a panel that is no longer in it.
  if (FChildList.isEmpty()) UpdateBase();
  NotifyContentChange();
}

void TPanelContainer::Move(int currentIndex, int newIndex) {
  if (currentIndex < 0 || currentIndex >= FChildList.size()) return;
  UpdateBase();
  // The destination must be an existing position. Realigning from the lower of the two indexes
  // covers every panel that changed place.
  newIndex = qBound(0, newIndex, FChildList.size() - 1);
  FChildList.move(currentIndex, newIndex);
  ReAlignFrom(qMin(currentIndex, newIndex));
}

void TPanelContainer::Clear() {
  for (QWidget* panel : FChildList) {
    panel->hide();
    panel->setParent(nullptr);
  }
  FChildList.clear();
  FContentHeight = 0;
  FBaseItem = nullptr;
  NotifyContentChange();
}

void TPanelContainer::SetSuppressAlign(bool value) {
  // Turning suppression on fixes the anchor to the current first panel before updates stop.
  if (value && !FSuppressAlign) UpdateBase();
  FSuppressAlign = value;
}

void TPanelContainer::UpdateBase() {
  if (FChildList.isEmpty()) {
    FBaseItem = nullptr;
    FContentHeight = 0;
  } else if (!FSuppressAlign) {
    FBaseItem = FChildList.first();
  }
}

void TPanelContainer::ReAlignFrom(int index) {
  if (FSuppressAlign) return;
  // The first panel takes the anchor's top, e.g. -120 after scrolling. With no anchor, it goes to
  // 0 and becomes the anchor.
  if (index == 0 && !FChildList.isEmpty()) {
    QWidget* first = FChildList.first();
    if (FBaseItem) {
      first->move(first->x(), FBaseItem->y());
    } else {
      first->move(first->x(), 0);
      FBaseItem = first;
    }
  }
  // Each later panel sits at the previous panel's bottom; e.g. a top of -120 and a height of 50
  // give the next panel a top of -70.
  for (int i = qMax(index, 1); i < FChildList.size(); ++i) {
    QWidget* prev = FChildList[i - 1];
    FChildList[i]->move(FChildList[i]->x(), prev->y() + prev->height());
  }
}

void TPanelContainer::NotifyContentChange() {
  if (OnContentChange) OnContentChange(this);
}

void TPanelContainer::resizeEvent(QResizeEvent* event) {
  TPanel::resizeEvent(event);
  for (QWidget* panel : FChildList) panel->resize(width(), panel->height());
}

}  // namespace zefo
