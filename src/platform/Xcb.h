#pragma once
// What the units that talk to the X server directly share: owning handles
// for a connection and for replies, and atoms by name. Internal to the
// platform library.

#include <xcb/xcb.h>

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zefo::xcb {

struct TDisconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

inline xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
  return xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
}

// XCB_ATOM_NONE on an error, or when the server does not know the name and
// was asked only for an existing one.
inline xcb_atom_t AtomReply(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A connection to a display and its first screen's root window.
struct TDisplay {
  TConnection connection;
  xcb_window_t root = XCB_WINDOW_NONE;

  [[nodiscard]] bool Ok() const { return connection && !xcb_connection_has_error(connection.get()); }
};

// The display named (":1"); not Ok() when there is none by that name.
inline TDisplay OpenDisplay(const QByteArray& display) {
  if (display.isEmpty()) return {};
  int screenNumber = 0;
  TConnection c(xcb_connect(display.constData(), &screenNumber));
  if (xcb_connection_has_error(c.get())) return {};
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0 || !it.data) return {};
  return {std::move(c), it.data->root};
}

// The display named by $DISPLAY, one connection for the run (opened again
// when it broke): for questions asked often, on the interface thread.
inline const TDisplay& RunDisplay() {
  static TDisplay display;
  if (!display.Ok()) display = OpenDisplay(qgetenv("DISPLAY"));
  return display;
}

}  // namespace zefo::xcb
