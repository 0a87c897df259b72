/*
 * Keeps a status that mouse events move between normal, hover and pressed, and paints the picture
 * chosen for that status with the label's text centred over it. A press sets pressed, and a
 * release resets the status to normal. Clicked is emitted only when that press was on this button
 * and the release lands inside it. Entering or moving over the button shows hover, and leaving
 * returns it to normal; every change goes through SetStatus.
 */
#include "ui/widgets/ImageButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/PlainText.h"

namespace zefo {

TImageButton::TImageButton(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAlignment(Qt::AlignCenter);
  // Tracking delivers moves with no button held, so hover comes back after a release while the
  // pointer is still inside.
  setMouseTracking(true);
  MakePlain(this);
}

void TImageButton::SetText(const QString& text) {
  m_text = text;
  setText(text);
  update();
}

void TImageButton::SetStatus(TButtonStatus status) {
  // An unchanged status causes no repaint, e.g. when an enter repeats a hover already shown.
  if (m_currentStatus == status) return;
  m_currentStatus = status;
  update();
}

QPixmap TImageButton::CurrentPicture() const {
  const QPixmap* chosen = &m_imgNormal;
  // While the widget is disabled, the stored status is ignored.
  if (!isEnabled()) {
    chosen = &m_imgDisable;
  } else {
    switch (m_currentStatus) {
      case ibsHover:
        chosen = &m_imgHover;
        break;
      case ibsPressed:
        chosen = &m_imgPress;
        break;
      case ibsDisable:
        chosen = &m_imgDisable;
        break;
      case ibsNormal:
        break;
    }
  }
  // Any unset picture falls back to the normal one; with no hover picture, hovering looks like
  // normal.
  return chosen->isNull() ? m_imgNormal : *chosen;
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPixmap picture = CurrentPicture();
  if (!picture.isNull()) {
    if (m_stretch)
      painter.drawPixmap(rect(), picture);
    else
      painter.drawPixmap(0, 0, picture);
  }
  if (!text().isEmpty()) {
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) SetStatus(ibsPressed);
  QLabel::mousePressEvent(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    // This is read before SetStatus resets it. A press that started elsewhere leaves no pressed
    // status, so its release emits nothing.
    const bool wasPressed = m_currentStatus == ibsPressed;
    SetStatus(ibsNormal);
    if (wasPressed && rect().contains(event->position().toPoint())) emit Clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

void TImageButton::mouseMoveEvent(QMouseEvent* event) {
  if (isEnabled() && m_currentStatus == ibsNormal) SetStatus(ibsHover);
  QLabel::mouseMoveEvent(event);
}

void TImageButton::enterEvent(QEnterEvent* event) {
  if (isEnabled()) SetStatus(ibsHover);
  QLabel::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent* event) {
  if (isEnabled()) SetStatus(ibsNormal);
  QLabel::leaveEvent(event);
}

}  // namespace zefo
