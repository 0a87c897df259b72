/*
 * A vertical scroll bar whose rects (up and down buttons, middle background, thumb) are recomputed
 * from min, max, page size, position, widget height and picture heights whenever one of them
 * changes. Painting reads only those rects and the hover and press flags. A left press grabs the
 * mouse and either starts a thumb drag or takes one step and starts the repeat timer. Moves update
 * the hover flags and drag the thumb, and a release clears every press flag, stops the timer and
 * ends the grab. Every position change goes through SetPosition's clamping and the m_OnScroll
 * callback.
 */
#include "ui/widgets/VScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "shell/Delays.h"

namespace zefo {

TVScrollBar::TVScrollBar(QWidget* parent) : QWidget(parent) {
  // Mouse tracking delivers moves with no button held, which the hover pictures need.
  setMouseTracking(true);
  m_repeatTimer.setInterval(DelayMs(TDelay::ScrollRepeat));
  connect(&m_repeatTimer, &QTimer::timeout, this, &TVScrollBar::RepeatStep);
  Recompute();
}

void TVScrollBar::SetPicture(TPart part, TState state, const QPixmap& picture) {
  // Pictures are indexed [part][state], eight parts by three states.
  FPictures[part][state] = picture;
  Recompute();
}

QPixmap TVScrollBar::Picture(TPart part, TState state) const { return FPictures[part][state]; }

int TVScrollBar::PictureHeight(TPart part) const {
  const QPixmap& p = FPictures[part][Normal];
  // Heights are in logical pixels: a 2x picture 40 pixels tall counts as 20; a missing picture
  // counts as 0.
  return p.isNull() ? 0 : qRound(p.height() / p.devicePixelRatio());
}

void TVScrollBar::SetMin(int v) {
  m_min = v;
  Recompute();
}

void TVScrollBar::SetMax(int v) {
  m_max = v;
  // Re-applying the current position clamps it against the new maximum.
  SetPosition(m_position);
}

void TVScrollBar::SetPageSize(int v) {
  m_pageSize = v;
  Recompute();
}

void TVScrollBar::SetPosition(int p) {
  // The upper bound is applied first, so when max - page falls below min, min wins. With min 0,
  // max 300, page 15: 400 becomes 285 and -5 becomes 0.
  if (p > m_max - m_pageSize) p = m_max - m_pageSize;
  if (p < m_min) p = m_min;
  m_position = p;
  Recompute();
  if (m_OnScroll) {
    // The callback gets a local copy by reference; whatever it writes there does not reach
    // m_position.
    int reported = m_position;
    m_OnScroll(this, reported);
  }
}

// The thumb takes the whole middle once a page covers the full range.
bool TVScrollBar::ThumbFillsMiddle() const { return m_pageSize >= std::abs(m_max - m_min); }

void TVScrollBar::Recompute() {
  const int w = width(), h = height();
  const int upH = PictureHeight(UpButton);
  const int downH = PictureHeight(DownButton);
  m_upButtonRect = QRect(0, 0, w, upH);
  m_downButtonRect = QRect(0, h - downH, w, downH);
  const int midH = h - 2 * upH;
  m_middleBgRect = QRect(0, upH, w, midH);
  const int range = std::abs(m_max - m_min);
  if (!ThumbFillsMiddle()) {
    // The thumb height is proportional to page over range. With a middle of 200, page 15, range
    // 300 and position 100: height 10, top upH + 100*190/285 = upH + 66.
    int thumbH = midH * m_pageSize / (m_max - m_min);
    int thumbTop = upH + (m_position - m_min) * (midH - thumbH) / (range - m_pageSize);
    const int minimum = PictureHeight(ThumbUpper) + PictureHeight(ThumbMid) + PictureHeight(ThumbLower);
    // The thumb grows to the sum of its three picture heights so its caps and middle fit. If that
    // pushes its bottom past the middle, its top moves up.
    if (thumbH < minimum) {
      thumbH = minimum;
      if (thumbTop + thumbH > upH + midH) thumbTop = upH + midH - thumbH;
    }
    m_thumbTrackRect = QRect(0, thumbTop, w, thumbH);
  } else {
    m_thumbTrackRect = m_middleBgRect;
  }
  update();
}

QPixmap TVScrollBar::PartPicture(TPart part, bool pressed, bool hover) const {
  // Pressed takes precedence over hover, and hover over normal; a null state picture falls back to
  // the next one.
  if (pressed && !FPictures[part][Pressed].isNull()) return FPictures[part][Pressed];
  if (hover && !FPictures[part][Hover].isNull()) return FPictures[part][Hover];
  return FPictures[part][Normal];
}

void TVScrollBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The upper and lower caps are drawn at their natural heights at the ends, and the middle
  // picture is stretched between them; it is skipped when the caps leave no room.
  const auto drawStack = [&](const QRect& area, const QPixmap& upper, const QPixmap& mid,
                             const QPixmap& lower) {
    const int upperH = upper.isNull() ? 0 : qRound(upper.height() / upper.devicePixelRatio());
    const int lowerH = lower.isNull() ? 0 : qRound(lower.height() / lower.devicePixelRatio());
    if (!upper.isNull()) painter.drawPixmap(QRect(area.left(), area.top(), area.width(), upperH), upper);
    if (!lower.isNull())
      painter.drawPixmap(QRect(area.left(), area.bottom() + 1 - lowerH, area.width(), lowerH), lower);
    const QRect middle(area.left(), area.top() + upperH, area.width(), area.height() - upperH - lowerH);
    if (!mid.isNull() && middle.height() > 0) painter.drawPixmap(middle, mid);
  };
  // Background first, then the thumb, then the buttons, so later parts paint over earlier ones.
  drawStack(m_middleBgRect, FPictures[BgUpper][Normal], FPictures[BgMid][Normal], FPictures[BgLower][Normal]);
  drawStack(m_thumbTrackRect, PartPicture(ThumbUpper, m_thumbTrackPressed, m_thumbTrackHover),
            PartPicture(ThumbMid, m_thumbTrackPressed, m_thumbTrackHover),
            PartPicture(ThumbLower, m_thumbTrackPressed, m_thumbTrackHover));
  const QPixmap up = PartPicture(UpButton, m_upButtonPressed, m_upButtonHover);
  if (!up.isNull()) painter.drawPixmap(m_upButtonRect, up);
  const QPixmap down = PartPicture(DownButton, m_downButtonPressed, m_downButtonHover);
  if (!down.isNull()) painter.drawPixmap(m_downButtonRect, down);
}

void TVScrollBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Recompute();
}

void TVScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pt = event->position().toPoint();
  // Grabbing keeps move and release events coming to the bar even when the cursor leaves it during
  // a drag.
  grabMouse();
  // The thumb is tested before the background, so a press on the thumb drags and never pages.
  if (m_thumbTrackRect.contains(pt)) {
    m_thumbTrackPressed = true;
    m_startDragPoint = pt;
    m_startDragPosition = m_position;
    update();
    return;
  }
  if (m_upButtonRect.contains(pt)) {
    m_upButtonPressed = true;
  } else if (m_downButtonRect.contains(pt)) {
    m_downButtonPressed = true;
  } else if (m_middleBgRect.contains(pt) && pt.y() < m_thumbTrackRect.top()) {
    m_bgUpperPressed = true;
  } else if (m_middleBgRect.contains(pt)) {
    m_bgLowerPressed = true;
  } else {
    return;
  }
  // The first step runs before the timer starts; RepeatStep sees an inactive timer and skips its
  // under-the-cursor test.
  RepeatStep();
  m_repeatTimer.start();
}

void TVScrollBar::RepeatStep() {
  // Timer ticks carry no position, so the cursor is read directly and mapped into the widget.
  const QPoint pt = mapFromGlobal(QCursor::pos());
  const bool first = !m_repeatTimer.isActive();
  // Repeats only while the pressed part stays under the mouse.
  const auto under = [&](const QRect& r) { return first || r.contains(pt); };
  if (m_upButtonPressed && under(m_upButtonRect)) {
    SetPosition(m_position - 1);
  } else if (m_downButtonPressed && under(m_downButtonRect)) {
    SetPosition(m_position + 1);
  } else if (m_bgUpperPressed &&
             (first || (m_middleBgRect.contains(pt) && pt.y() < m_thumbTrackRect.top()))) {
    SetPosition(m_position - m_pageSize);
  } else if (m_bgLowerPressed &&
             (first || (m_middleBgRect.contains(pt) && pt.y() >= m_thumbTrackRect.bottom()))) {
    SetPosition(m_position + m_pageSize);
  }
}

void TVScrollBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  const bool up = m_upButtonRect.contains(pt), down = m_downButtonRect.contains(pt),
             thumb = m_thumbTrackRect.contains(pt);
  const bool bgUpper = !thumb && m_middleBgRect.contains(pt) && pt.y() < m_thumbTrackRect.top();
  const bool bgLower = !thumb && m_middleBgRect.contains(pt) && !bgUpper;
  // A repaint is asked for only when some hover flag actually changed.
  if (up != m_upButtonHover || down != m_downButtonHover || thumb != m_thumbTrackHover ||
      bgUpper != m_bgUpperHover || bgLower != m_bgLowerHover) {
    m_upButtonHover = up;
    m_downButtonHover = down;
    m_thumbTrackHover = thumb;
    m_bgUpperHover = bgUpper;
    m_bgLowerHover = bgLower;
    update();
  }
  if (m_thumbTrackPressed && !ThumbFillsMiddle()) {
    // The drag converts pixels to units by (range - page) / free track. With free 190, range 300
    // and page 15, dragging 19 pixels moves 19*285/190 = 28.
    const int free = m_middleBgRect.height() - m_thumbTrackRect.height();
    // A free track of zero would divide by zero, so the drag is ignored then.
    if (free != 0)
      SetPosition(m_startDragPosition +
                  (pt.y() - m_startDragPoint.y()) * (m_max - m_min - m_pageSize) / free);
  }
}

void TVScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Every press flag is cleared, whichever part was pressed.
  m_upButtonPressed = m_downButtonPressed = m_thumbTrackPressed = m_bgUpperPressed = m_bgLowerPressed = false;
  m_repeatTimer.stop();
  releaseMouse();
  update();
}

void TVScrollBar::leaveEvent(QEvent* event) {
  // Leaving clears hover only; press flags stay until the release arrives through the grab.
  m_upButtonHover = m_downButtonHover = m_thumbTrackHover = m_bgUpperHover = m_bgLowerHover = false;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace zefo
