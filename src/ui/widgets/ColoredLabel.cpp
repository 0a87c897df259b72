/*
 * A centred label with a filled background that reports left clicks through a callback and a
 * signal, and reports selection through a callback.
 */
#include "ui/widgets/ColoredLabel.h"

#include <QMouseEvent>

#include "ui/widgets/PlainText.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {

TColoredLabel::TColoredLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  MakePlain(this);
  setFont(UiFont(font().pointSizeF()));
}

// FOnSelected runs each time true is set, even when the label is already selected, and never runs
// on false.
void TColoredLabel::SetSelected(bool value) {
  FSelected = value;
  if (value && FOnSelected) FOnSelected(this);
}

void TColoredLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release inside the label counts, so dragging off before release cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    if (OnClick) OnClick(this);
    emit Clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace zefo
