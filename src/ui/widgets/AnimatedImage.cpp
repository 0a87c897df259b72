/*
 * Draws a row of five dots and lights one of them, moving the light on a timer. SetAnimate and the
 * show and hide events together keep the timer running only while animation is on and the widget
 * is visible.
 */
#include "ui/widgets/AnimatedImage.h"

#include <QPainter>

namespace zefo {

namespace {
constexpr int kDots = 5;
}

TAnimatedImage::TAnimatedImage(QWidget* parent) : QWidget(parent) {
  FTimer.setInterval(100);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    // The frame wraps from 4 back to 0, so after the last dot the first lights again.
    FFrame = (FFrame + 1) % kDots;
    update();
  });
}

void TAnimatedImage::SetAnimate(bool on) {
  FAnimate = on;
  // Runs only while visible, so hidden templates cost nothing.
  if (on && isVisible())
    FTimer.start();
  else
    FTimer.stop();
}

void TAnimatedImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FAnimate) FTimer.start();
}

void TAnimatedImage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FTimer.stop();
}

void TAnimatedImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal step = width() / static_cast<qreal>(kDots);
  // For example, at 100x20 the step is 20, so r = 20 * 0.36 = 7.2 and each dot fills 14.4 of its
  // 20-pixel cell.
  const qreal r = qMin(step, static_cast<qreal>(height())) * 0.36;
  for (int i = 0; i < kDots; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(i == FFrame ? QColor(0x2F, 0xA7, 0xE8) : QColor(0xC8, 0xD3, 0xDD));
    p.drawEllipse(QPointF(step * (i + 0.5), height() / 2.0), r, r);
  }
}

}  // namespace zefo
