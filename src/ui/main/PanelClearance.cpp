/*
 * Picks a window's top-left point: centred when that misses the panel, else centred in the first
 * strip beside the panel it fits, else on the roomier side with the close button shifted clear.
 */
#include "ui/main/PanelClearance.h"

#include <algorithm>

namespace zefo {
namespace {

// The gap kept between the close button and the panel.
constexpr int kGap = 5;

}  // namespace

QPoint PlaceClearOfPanel(const QRect& area, const QSize& size, const QRect& panel, const QRect& closeButton) {
  const int w = size.width(), h = size.height();
  // Exclusive right and bottom edges.
  const int areaRight = area.x() + area.width(), areaBottom = area.y() + area.height();
  // Clamping with max before min leaves a window wider than the area at areaRight - w, its right
  // edge on the area; fitY clamps the other way, so a window too tall keeps its top on it.
  const auto fitX = [&](int x) { return std::min(std::max(x, area.x()), areaRight - w); };
  const auto fitY = [&](int y) { return std::max(std::min(y, areaBottom - h), area.y()); };
  const QPoint centred(fitX(area.x() + (area.width() - w) / 2), fitY(area.y() + (area.height() - h) / 2));
  if (panel.isEmpty() || !QRect(centred, size).intersects(panel)) return centred;

  const int panelRight = panel.x() + panel.width(), panelBottom = panel.y() + panel.height();
  const int left = panel.x() - area.x(), right = areaRight - panelRight;
  const int above = panel.y() - area.y(), below = areaBottom - panelBottom;
  // Example: area 1366 wide from x 0, panel from x 1066, window 800 wide: centred x 283 reaches
  // the panel, left is 1066, so x = (1066 - 800) / 2 = 133.
  if (w <= left) return {area.x() + (left - w) / 2, centred.y()};
  if (w <= right) return {panelRight + (right - w) / 2, centred.y()};
  if (h <= below) return {centred.x(), panelBottom + (below - h) / 2};
  if (h <= above) return {centred.x(), area.y() + (above - h) / 2};

  QPoint at(fitX(left >= right ? area.x() : areaRight - w), centred.y());
  if (closeButton.translated(at).intersects(panel))
    at.setX(panel.x() - kGap - (closeButton.x() + closeButton.width()));
  return at;
}

}  // namespace zefo
