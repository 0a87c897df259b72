#pragma once
// The X side of web views shown in the client's windows by another process
// (the web host): its window is a child of a window of the client's.

#include <QtGlobal>

namespace zefo {

// Gives the keyboard to `window` (a window embedded in another client's
// window, which the window manager never focuses itself). False without an
// X display.
bool TakeInputFocus(quintptr window);

// Gives the keyboard to the window another process put into `container`
// (the first child). False when there is none, or without an X display.
bool FocusChildWindow(quintptr container);

// Takes the windows of other processes out of `container` (unmapped, into
// a window of this process's that is never shown) before it is destroyed, which would destroy them with
// it under their owner's feet. Returns how many were taken out.
int ReleaseChildWindows(quintptr container);

}  // namespace zefo
