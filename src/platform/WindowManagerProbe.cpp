#include "platform/WindowManagerProbe.h"

#include <cstdlib>

#include "platform/Xcb.h"

namespace zefo {
namespace {

using xcb::TConnection;
using xcb::TReply;

struct TDisplay {
  TConnection connection;
  xcb_window_t root = XCB_WINDOW_NONE;

  [[nodiscard]] bool Ok() const { return connection && !xcb_connection_has_error(connection.get()); }
};

TDisplay Open(const QByteArray& display) {
  if (display.isEmpty()) return {};
  int screenNumber = 0;
  TConnection c(xcb_connect(display.constData(), &screenNumber));
  if (xcb_connection_has_error(c.get())) return {};
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0 || !it.data) return {};
  return {std::move(c), it.data->root};
}

// Asked every few hundredths of a second while a move loop runs: one
// connection for the run, opened again when it broke.
const TDisplay& RunDisplay() {
  static TDisplay display;
  if (!display.Ok()) display = Open(qgetenv("DISPLAY"));
  return display;
}

std::optional<bool> ButtonDown(const TDisplay& d) {
  if (!d.Ok()) return std::nullopt;
  const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(d.connection.get(), d.root);
  TReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(d.connection.get(), cookie, nullptr),
                                          &std::free);
  if (!reply) return std::nullopt;
  return (reply->mask & XCB_BUTTON_MASK_1) != 0;
}

std::optional<QPoint> Origin(const TDisplay& d, quintptr window) {
  if (!d.Ok() || window == 0) return std::nullopt;
  const xcb_translate_coordinates_cookie_t cookie =
      xcb_translate_coordinates(d.connection.get(), static_cast<xcb_window_t>(window), d.root, 0, 0);
  TReply<xcb_translate_coordinates_reply_t> reply(
      xcb_translate_coordinates_reply(d.connection.get(), cookie, nullptr), &std::free);
  if (!reply) return std::nullopt;  // no such window (any more)
  return QPoint(reply->dst_x, reply->dst_y);
}

}  // namespace

std::optional<bool> IsLeftButtonDown() { return ButtonDown(RunDisplay()); }
std::optional<QPoint> WindowOrigin(quintptr window) { return Origin(RunDisplay(), window); }

std::optional<bool> IsLeftButtonDownOn(const QByteArray& display) { return ButtonDown(Open(display)); }
std::optional<QPoint> WindowOriginOn(const QByteArray& display, quintptr window) {
  return Origin(Open(display), window);
}

}  // namespace zefo
