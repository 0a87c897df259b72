#pragma once
// What a window manager's move loop hides from the window it moves, asked of
// the X server: the loop takes the pointer and reports nothing to the window,
// not even the release that ends it, and the window learns where it was put
// only when the manager gets round to telling it (openbox: after the loop).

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
