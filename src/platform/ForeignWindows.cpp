#include "platform/ForeignWindows.h"

#include "platform/Xcb.h"

namespace zefo {

bool TakeInputFocus(quintptr window) {
  const xcb::TDisplay& display = xcb::RunDisplay();
  if (!display.Ok() || window == 0) return false;
  xcb_connection_t* c = display.connection.get();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME);
  xcb_flush(c);
  return true;
}

namespace {

xcb::TReply<xcb_query_tree_reply_t> Children(xcb_connection_t* c, quintptr container) {
  return xcb::TReply<xcb_query_tree_reply_t>(
      xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(container)), nullptr), &std::free);
}

// A window of this process's that is never mapped: windows taken out of a
// container wait here until their owner destroys them. On the root window
// they would become top-level windows if their owner mapped them again
// meanwhile: unpainted, so unseen, but taking the clicks under them.
xcb_window_t ParkingWindow(const xcb::TDisplay& display) {
  static xcb_connection_t* made = nullptr;  // on a connection opened again, anew
  static xcb_window_t parking = 0;
  xcb_connection_t* c = display.connection.get();
  if (made == c) return parking;
  made = c;
  parking = xcb_generate_id(c);
  const uint32_t overrideRedirect = 1;  // never managed, never mapped
  xcb_create_window(c, XCB_COPY_FROM_PARENT, parking, display.root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    &overrideRedirect);
  return parking;
}

}  // namespace

bool FocusChildWindow(quintptr container) {
  const xcb::TDisplay& display = xcb::RunDisplay();
  if (!display.Ok() || container == 0) return false;
  const xcb::TReply<xcb_query_tree_reply_t> tree = Children(display.connection.get(), container);
  if (!tree || xcb_query_tree_children_length(tree.get()) == 0) return false;
  return TakeInputFocus(xcb_query_tree_children(tree.get())[0]);
}

int ReleaseChildWindows(quintptr container) {
  const xcb::TDisplay& display = xcb::RunDisplay();
  if (!display.Ok() || container == 0) return 0;
  xcb_connection_t* c = display.connection.get();
  const xcb::TReply<xcb_query_tree_reply_t> tree = Children(c, container);
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  const xcb_window_t parking = count > 0 ? ParkingWindow(display) : 0;
  for (int i = 0; i < count; ++i) {
    xcb_unmap_window(c, children[i]);
    xcb_reparent_window(c, children[i], parking, 0, 0);
  }
  // Done before the caller destroys the container.
  xcb::TReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr),
                                                &std::free);
  return count;
}

}  // namespace zefo
