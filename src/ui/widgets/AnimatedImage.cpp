#include "ui/widgets/AnimatedImage.h"

#include <QPainter>

namespace zefo {

namespace {
constexpr int kDots = 5;
}

TAnimatedImage::TAnimatedImage(QWidget* parent) : QWidget(parent) {
  m_timer.setInterval(100);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_frame = (m_frame + 1) % kDots;
    update();
  });
}

void TAnimatedImage::SetAnimate(bool on) {
  m_animate = on;
  // Runs only while visible, so hidden templates cost nothing.
  if (on && isVisible())
    m_timer.start();
  else
    m_timer.stop();
}

void TAnimatedImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_animate) m_timer.start();
}

void TAnimatedImage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_timer.stop();
}

void TAnimatedImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal step = width() / static_cast<qreal>(kDots);
  const qreal r = qMin(step, static_cast<qreal>(height())) * 0.36;
  for (int i = 0; i < kDots; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(i == m_frame ? QColor(0x2F, 0xA7, 0xE8) : QColor(0xC8, 0xD3, 0xDD));
    p.drawEllipse(QPointF(step * (i + 0.5), height() / 2.0), r, r);
  }
}

}  // namespace zefo
