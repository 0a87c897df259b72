/*
 * Paints the picture for the state at the image offsets, then the text after the picture. A left
 * release inside the widget toggles the state and then calls OnChange.
 */
#include "ui/widgets/ImageCheckBox.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace zefo {

TImgCheckBox::TImgCheckBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

QPixmap TImgCheckBox::CurrentPicture() const {
  // Hover pictures are optional: when one is unset, hovering shows the plain picture for the
  // state.
  if (m_checked) return m_hovered && !m_imgCheckedHover.isNull() ? m_imgCheckedHover : m_imgChecked;
  return m_hovered && !m_imgUncheckedHover.isNull() ? m_imgUncheckedHover : m_imgUnchecked;
}

QPoint TImgCheckBox::TextOrigin() const {
  const QPixmap picture = CurrentPicture();
  // The width is taken in device-independent pixels. E.g. a 2x picture 40 pixels wide with text
  // offset 5 puts the text at 20 + 5 + 10 = 35.
  const int pictureWidth = picture.isNull() ? 0 : qRound(picture.width() / picture.devicePixelRatio());
  return QPoint(pictureWidth + m_textOffsetX + 10, m_textOffsetY);
}

void TImgCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap picture = CurrentPicture();
  if (!picture.isNull()) painter.drawPixmap(m_imgOffsetX, m_imgOffsetY, picture);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const QPoint origin = TextOrigin();
  // The origin is the text's top-left corner, so the baseline sits lower by the font's ascent.
  painter.drawText(QPoint(origin.x(), origin.y() + QFontMetrics(font()).ascent()), m_text);
}

void TImgCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // The state flips before OnChange runs, so the handler reads the new state.
    m_checked = !m_checked;
    if (OnChange) OnChange(this);
    update();
  }
  QWidget::mouseReleaseEvent(event);
}

void TImgCheckBox::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QWidget::enterEvent(event);
}

void TImgCheckBox::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace zefo
