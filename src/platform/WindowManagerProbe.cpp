/*
 * Answers, through one server round trip each, whether the first pointer button is held and where
 * a window's top-left corner lies on the root. The plain forms reuse the run's shared connection;
 * the On forms open one of their own per call, closed again when it returns.
 */
#include "platform/WindowManagerProbe.h"

#include <cstdlib>

#include "platform/Xcb.h"

namespace zefo {
namespace {

using xcb::OpenDisplay;
using xcb::RunDisplay;
using xcb::TDisplay;
using xcb::TReply;

std::optional<bool> ButtonDown(const TDisplay& d) {
  if (!d.Ok()) return std::nullopt;
  const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(d.connection.get(), d.root);
  TReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(d.connection.get(), cookie, nullptr),
                                          &std::free);
  if (!reply) return std::nullopt;
  // Button 1 in the reply's button-and-modifier mask is taken as the left button.
  return (reply->mask & XCB_BUTTON_MASK_1) != 0;
}

std::optional<QPoint> Origin(const TDisplay& d, quintptr window) {
  if (!d.Ok() || window == 0) return std::nullopt;
  // Point 0,0 of the window, translated into root coordinates, is its corner on the screen.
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

std::optional<bool> IsLeftButtonDownOn(const QByteArray& display) { return ButtonDown(OpenDisplay(display)); }
std::optional<QPoint> WindowOriginOn(const QByteArray& display, quintptr window) {
  return Origin(OpenDisplay(display), window);
}

}  // namespace zefo
