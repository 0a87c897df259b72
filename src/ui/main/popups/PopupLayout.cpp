/*
 * Pure geometry for the pop-ups: heights from an entry count and top-left points for the stack of
 * windows, computed without touching any widget.
 */
#include "ui/main/popups/PopupLayout.h"

namespace zefo {

// Example: 2 entries give 2 × 67 + 30 = 164 with no footer. 5 entries give a 29 px footer telling
// of 2 more and 3 × 67 + 30 + 29 = 260.
TPopupHeights PopupHeightsFor(int entries) {
  TPopupHeights h;
  if (entries <= kPopupVisibleRows) {
    // A negative count is treated as zero, which leaves only the chrome: 30.
    h.window = qMax(entries, 0) * kPopupRowHeight + kPopupChromeHeight;
    return h;
  }
  h.footer = kPopupFooterHeight;
  h.footerText = QStringLiteral("还有%1条信息").arg(entries - kPopupVisibleRows);
  h.window = kPopupVisibleRows * kPopupRowHeight + kPopupChromeHeight + h.footer;
  return h;
}

QList<QPoint> StackPopups(const QRect& workArea, const QList<QSize>& sizes, const QRect& panel) {
  QList<QPoint> points;
  if (sizes.isEmpty()) return points;
  // Exclusive edges: an 800 x 600 area puts a 292-wide window at 503.
  const int right = workArea.x() + workArea.width();
  const int bottom = workArea.y() + workArea.height();
  const int width = sizes.first().width();
  const int left = right - width - kPopupMargin;
  int top = bottom - sizes.first().height() - kPopupMargin;
  points << QPoint(left, top);
  for (int i = 1; i < sizes.size(); ++i) {
    top -= sizes[i].height();
    points << QPoint(left, top);
  }
  // The whole stack's rectangle, from the top window down to the bottom margin, is what is tested
  // against the panel.
  const QRect stack(left, top, width, bottom - kPopupMargin - top);
  if (panel.isEmpty() || !stack.intersects(panel)) return points;
  // The panel reaches into the corner, so its right side has no room.
  const int beforePanel = panel.x() - kPopupMargin - width;
  // There is no room left of the panel, so the corner positions stay even though they overlap it.
  if (beforePanel < workArea.x()) return points;
  for (QPoint& point : points) point.setX(beforePanel);
  return points;
}

}  // namespace zefo
