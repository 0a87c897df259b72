/*
 * A label that emits Clicked on a left release inside it. When SetUnderlineOnHover is on, it
 * underlines its font on enter and removes the underline on leave.
 */
#include "ui/detail/LinkLabel.h"

#include <QMouseEvent>

namespace zefo {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void TLinkLabel::Underline(bool on) {
  if (!FUnderlineOnHover) return;
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
  Underline(true);
  QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
  Underline(false);
  QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A release dragged outside the label emits nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace zefo
