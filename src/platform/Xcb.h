#pragma once
// What the units that talk to the X server directly share: owning handles
// for a connection and for replies, and atoms by name. Internal to the
// platform library.

#include <xcb/xcb.h>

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

}  // namespace zefo::xcb
