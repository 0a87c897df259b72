/*
 * Reads a window's current _NET_WM_STATE atoms, adds whichever of the skip-taskbar and skip-pager
 * atoms are missing, and writes the whole list back in one replace, flushed at once.
 */
#include "platform/SkipTaskbar.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Xcb.h"

namespace zefo {
namespace {

using xcb::TReply;

// Interns the name, creating the atom when the server lacks it, so XCB_ATOM_NONE comes back only
// on an error.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  return xcb::AtomReply(c, xcb::AskAtom(c, name, false));
}

}  // namespace

bool SetSkipTaskbar(void* connection, quintptr window) {
  auto* c = static_cast<xcb_connection_t*>(connection);
  if (!c || window == 0 || xcb_connection_has_error(c)) return false;
  const xcb_window_t w = static_cast<xcb_window_t>(window);
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t taskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  const xcb_atom_t pager = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
  // Without any one of the three atoms nothing is sent and the answer is false.
  if (state == XCB_ATOM_NONE || taskbar == XCB_ATOM_NONE || pager == XCB_ATOM_NONE) return false;

  std::vector<xcb_atom_t> atoms;
  // A window has a handful of states; 64 is far more than any manager sets.
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64);
  TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
  // A missing property, or one of another type or format, leaves the list empty, so only the two
  // skip states get written.
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  }
  for (const xcb_atom_t a : {taskbar, pager})
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
  return true;
}

}  // namespace zefo
