#include "platform/FullScreenProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Xcb.h"

namespace zefo {
namespace {

using xcb::AskAtom;
using xcb::AtomReply;
using xcb::TConnection;
using xcb::TReply;

// The 32-bit values of a window's property of the given type (none when it
// has no such property or one of another type).
std::vector<uint32_t> ReadProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type, uint32_t maxValues) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, maxValues);
  TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

}  // namespace

bool IsFullScreenActive() { return IsFullScreenActiveOn(qgetenv("DISPLAY")); }

bool IsFullScreenActiveOn(const QByteArray& display) {
  if (display.isEmpty()) return false;
  // A connection per question: it is asked when a notice arrives and every
  // few seconds while one waits, and a failing display costs nothing.
  int screenNumber = 0;
  TConnection c(xcb_connect(display.constData(), &screenNumber));
  if (xcb_connection_has_error(c.get())) return false;

  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0 || !it.data) return false;
  const xcb_window_t root = it.data->root;

  // The three names go out together and their answers are read in turn.
  const xcb_intern_atom_cookie_t activeCookie = AskAtom(c.get(), "_NET_ACTIVE_WINDOW", true);
  const xcb_intern_atom_cookie_t stateCookie = AskAtom(c.get(), "_NET_WM_STATE", true);
  const xcb_intern_atom_cookie_t fullCookie = AskAtom(c.get(), "_NET_WM_STATE_FULLSCREEN", true);
  const xcb_atom_t active = AtomReply(c.get(), activeCookie);
  const xcb_atom_t state = AtomReply(c.get(), stateCookie);
  const xcb_atom_t fullScreen = AtomReply(c.get(), fullCookie);
  if (active == XCB_ATOM_NONE || state == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE) return false;

  const std::vector<uint32_t> window = ReadProperty(c.get(), root, active, XCB_ATOM_WINDOW, 1);
  if (window.empty() || window[0] == XCB_WINDOW_NONE) return false;
  // A window has a handful of states; 64 is far more than any manager sets.
  const std::vector<uint32_t> states = ReadProperty(c.get(), window[0], state, XCB_ATOM_ATOM, 64);
  return std::find(states.begin(), states.end(), fullScreen) != states.end();
}

}  // namespace zefo
