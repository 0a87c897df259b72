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

struct TAtoms {
  const xcb_connection_t* connection = nullptr;  // asked on
  xcb_atom_t active = XCB_ATOM_NONE, state = XCB_ATOM_NONE, fullScreen = XCB_ATOM_NONE;
  bool Known() const {
    return active != XCB_ATOM_NONE && state != XCB_ATOM_NONE && fullScreen != XCB_ATOM_NONE;
  }
};

// The names of the window manager's protocol, once a manager made them.
TAtoms AskAtoms(xcb_connection_t* c) {
  // The three names go out together and their answers are read in turn.
  const xcb_intern_atom_cookie_t activeCookie = AskAtom(c, "_NET_ACTIVE_WINDOW", true);
  const xcb_intern_atom_cookie_t stateCookie = AskAtom(c, "_NET_WM_STATE", true);
  const xcb_intern_atom_cookie_t fullCookie = AskAtom(c, "_NET_WM_STATE_FULLSCREEN", true);
  TAtoms atoms;
  atoms.connection = c;
  atoms.active = AtomReply(c, activeCookie);
  atoms.state = AtomReply(c, stateCookie);
  atoms.fullScreen = AtomReply(c, fullCookie);
  return atoms;
}

// Whether the display's active window holds the full-screen state. known:
// the names as asked before on this connection (they never change once
// made; until then they are asked again).
bool FullScreenOn(const xcb::TDisplay& d, TAtoms* known = nullptr) {
  if (!d.Ok()) return false;
  xcb_connection_t* c = d.connection.get();
  const TAtoms atoms = known && known->connection == c && known->Known() ? *known : AskAtoms(c);
  if (known) *known = atoms;
  if (!atoms.Known()) return false;
  const xcb_atom_t active = atoms.active, state = atoms.state, fullScreen = atoms.fullScreen;

  const std::vector<uint32_t> window = ReadProperty(c, d.root, active, XCB_ATOM_WINDOW, 1);
  if (window.empty() || window[0] == XCB_WINDOW_NONE) return false;
  // A window has a handful of states; 64 is far more than any manager sets.
  const std::vector<uint32_t> states = ReadProperty(c, window[0], state, XCB_ATOM_ATOM, 64);
  return std::find(states.begin(), states.end(), fullScreen) != states.end();
}

}  // namespace

// Asked when a notice arrives (twice per pushed episode) and every few
// seconds while one waits: one connection for the run.
bool IsFullScreenActive() {
  static TAtoms atoms;  // of the run's one connection
  return FullScreenOn(xcb::RunDisplay(), &atoms);
}

bool IsFullScreenActiveOn(const QByteArray& display) { return FullScreenOn(xcb::OpenDisplay(display)); }

}  // namespace zefo
