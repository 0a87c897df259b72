#pragma once
// Whether a full-screen window (a film, a game, a presentation) has the
// screen, so notices wait instead of popping up over it. On X11 the window
// manager is asked (EWMH): the active window holds the full-screen state.
// Wherever that cannot be told (no display, no window manager, errors) the
// answer is false.

#include <QByteArray>

namespace zefo {

// The display named by $DISPLAY.
[[nodiscard]] bool IsFullScreenActive();
// The given X display (":1"); an empty name answers false.
[[nodiscard]] bool IsFullScreenActiveOn(const QByteArray& display);

}  // namespace zefo
