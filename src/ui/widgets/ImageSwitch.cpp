/*
 * Draws the active picture, if there is one, and then the text. The text goes at the offset when
 * either offset is non-zero, and is centred otherwise. A left release inside the widget emits
 * Clicked; no pressed or hover state is kept.
 */
#include "ui/widgets/ImageSwitch.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/PlainText.h"

namespace zefo {

TImageSwitch::TImageSwitch(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAlignment(Qt::AlignCenter);
  MakePlain(this);
}

void TImageSwitch::SetImg(int n, const QPixmap& p) {
  // Indexes outside 0..5 are ignored, so nothing outside the array is ever written.
  if (n < 0 || n >= 6) return;
  m_img[n] = p;
  update();
}

void TImageSwitch::SetActiveImg(int n) {
  // Every out-of-range value becomes -1, so paintEvent only has to test the sign; e.g. 6 and -3
  // both give -1.
  m_currentImg = n >= 0 && n <= 5 ? n : -1;
  update();
}

void TImageSwitch::SetText(const QString& text) {
  m_text = text;
  setText(text);
  update();
}

void TImageSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (m_currentImg >= 0 && !m_img[m_currentImg].isNull()) {
    if (m_stretch)
      painter.drawPixmap(rect(), m_img[m_currentImg]);
    else
      painter.drawPixmap(0, 0, m_img[m_currentImg]);
  }
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  // The offset form draws m_text, while the centred form draws the label's own text().
  if (m_offsetX != 0 || m_offsetY != 0) {
    // The offset is the text's top-left corner.
    painter.drawText(QPoint(m_offsetX, m_offsetY + QFontMetrics(font()).ascent()), m_text);
  } else if (!text().isEmpty()) {
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
}

void TImageSwitch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace zefo
