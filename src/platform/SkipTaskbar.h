#pragma once
// Asks the window manager to leave an X window off the taskbar and the
// pager (EWMH: _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER): a tray
// program's panel is found through its tray icon. Set before the window is
// mapped; states already set on the window are kept.

#include <QtGlobal>

namespace zefo {

// connection: the xcb connection the window was made on (Qt's own, so that
// the request follows the window's creation). False when it was not sent.
bool SetSkipTaskbar(void* connection, quintptr window);

}  // namespace zefo
