#pragma once
// Where a window opened beside the main panel goes so that it never lies
// under the panel: the panel stays on top of the desktop's right edge, and
// a window centred on a narrow screen would reach under it, its close
// button with it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zefo {

// The top-left point for a window of the given size on the work area of the
// panel's screen. panel: the panel's frame (empty when it is not on that
// screen); closeButton: the close button's rectangle inside the window.
//
// Centred on the work area when that leaves the panel clear; else centred in
// the part of the work area left of the panel, or right of it, or below or
// above it, the first one the window fits in; else as far from the panel as
// the work area allows, on the side with more room, moved further left when
// the panel would still cover the close button. A window larger than the
// work area keeps its top and right edges (the title bar with the close
// button) on it.
QPoint PlaceClearOfPanel(const QRect& workArea, const QSize& size, const QRect& panel,
                         const QRect& closeButton);

}  // namespace zefo
