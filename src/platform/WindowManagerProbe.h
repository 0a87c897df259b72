#pragma once
// What window managers keep from the windows they manage, asked of the X
// server. A move loop takes the pointer and reports nothing to the window,
// not even the release that ends it; and a window learns where the manager
// put it only when the manager tells it (openbox: after the loop).

#include <QByteArray>
#include <QPoint>
#include <optional>

namespace zefo {

// Whether the left button is held, on the display named by $DISPLAY;
// nothing when it cannot be told (no X display, a lost connection).
[[nodiscard]] std::optional<bool> IsLeftButtonDown();
// Where the top-left corner of the X window is on the screen now.
[[nodiscard]] std::optional<QPoint> WindowOrigin(quintptr window);

// The same on the given display (":1"), through a connection of its own.
[[nodiscard]] std::optional<bool> IsLeftButtonDownOn(const QByteArray& display);
[[nodiscard]] std::optional<QPoint> WindowOriginOn(const QByteArray& display, quintptr window);

}  // namespace zefo
