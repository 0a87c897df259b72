/*
 * A tab that shows image 1 and the selected text colour while hovered or selected, and image 0
 * with the other colour otherwise. A left release inside it selects it.
 */
#include "ui/detail/ImageTab.h"

#include <QMouseEvent>

#include "ui/detail/DetailStyle.h"

namespace zefo {

TImageTab::TImageTab(QWidget* parent) : TImageSwitch(parent) { setCursor(Qt::PointingHandCursor); }

void TImageTab::SetSelected(bool value) {
  FSelected = value;
  SetActiveImg(value ? 1 : 0);
  SetTextColor(this, value ? SelectedFontC : NonSelectedFontC);
  // Deselecting never raises FOnSelected.
  if (value && FOnSelected) FOnSelected(this);
}

void TImageTab::enterEvent(QEnterEvent*) {
  SetTextColor(this, SelectedFontC);
  SetActiveImg(1);
}

void TImageTab::leaveEvent(QEvent*) {
  if (FSelected) return;
  SetTextColor(this, NonSelectedFontC);
  SetActiveImg(0);
}

void TImageTab::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) SetSelected(true);
}

}  // namespace zefo
