// What the X server tells about the pointer and windows, and the taskbar
// hint, on a real Xvfb display; the pointer moved with xdotool.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Desktop.h"
#include "platform/SkipTaskbar.h"
#include "platform/WindowManagerProbe.h"

using namespace zefo;

namespace {

struct TDisconnect {
  // Lets unique_ptr close the X connection with xcb_disconnect.
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Interns the atom, creating it if needed (only_if_exists is 0). xcb allocates the reply with
// malloc, so it is released with std::free. A failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Reads the window's _NET_WM_STATE as a list of atoms, at most 64 four-byte units. The value
// length is in bytes, so the division by 4 turns it into atoms: three atoms are 12 bytes, giving
// 3. No reply gives an empty list.
std::vector<xcb_atom_t> States(xcb_connection_t* c, xcb_window_t w) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                             nullptr),
      &std::free);
  if (!reply) return {};
  const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

class WindowManagerProbeTest : public ::testing::Test {
 protected:
  // The test fails at once if Xvfb gave no display name. The name is kept as bytes for the probe
  // functions, which open their own connections to it.
  void SetUp() override {
    ASSERT_FALSE(desktop.Display().isEmpty()) << "Xvfb did not start";
    display = desktop.Display().toUtf8();
    connection.reset(xcb_connect(display.constData(), nullptr));
    ASSERT_FALSE(xcb_connection_has_error(connection.get()));
  }
  // A mapped top-level window at x, y.
  xcb_window_t MakeWindow(int16_t x, int16_t y) {
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, w);
    xcb_flush(c);
    return w;
  }

  test::TDesktop desktop;
  QByteArray display;
  std::unique_ptr<xcb_connection_t, TDisconnect> connection;
};

TEST_F(WindowManagerProbeTest, TheLeftButtonAsTheServerKnowsIt) {
  EXPECT_EQ(IsLeftButtonDownOn(display), false);
  // xdotool moves the pointer to 20, 20 and presses button 1. The probe reads the state from the
  // server, so it follows the press and the release.
  ASSERT_TRUE(desktop.Xdo({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20"),
                           QStringLiteral("mousedown"), QStringLiteral("1")}));
  EXPECT_EQ(IsLeftButtonDownOn(display), true);
  ASSERT_TRUE(desktop.Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
  EXPECT_EQ(IsLeftButtonDownOn(display), false);
  // No display, or none by that name: it cannot be told.
  EXPECT_EQ(IsLeftButtonDownOn(QByteArray()), std::nullopt);
  EXPECT_EQ(IsLeftButtonDownOn(":987"), std::nullopt);
}

TEST_F(WindowManagerProbeTest, WhereAWindowIsOnTheScreen) {
  const xcb_window_t w = MakeWindow(40, 50);
  EXPECT_EQ(WindowOriginOn(display, w), QPoint(40, 50));
  // The values follow the mask bits in order: X first (300), then Y (7).
  const uint32_t to[] = {300, 7};
  xcb_configure_window(connection.get(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
  xcb_flush(connection.get());
  EXPECT_EQ(WindowOriginOn(display, w), QPoint(300, 7));
  // Window 0 and an id with no window behind it both give nullopt.
  EXPECT_EQ(WindowOriginOn(display, 0), std::nullopt);
  EXPECT_EQ(WindowOriginOn(display, w + 1000), std::nullopt) << "no such window";
}

TEST_F(WindowManagerProbeTest, TheTaskbarHintKeepsTheWindowsOtherStates) {
  xcb_connection_t* c = connection.get();
  const xcb_window_t w = MakeWindow(0, 0);
  const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
  // ABOVE is set first so the test can check that SetSkipTaskbar keeps the states already there.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
  ASSERT_TRUE(SetSkipTaskbar(c, w));
  ASSERT_TRUE(SetSkipTaskbar(c, w)) << "twice adds nothing twice";
  // SKIP_TASKBAR and SKIP_PAGER are appended after ABOVE, each once, even after two calls.
  const std::vector<xcb_atom_t> expected = {above, Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                            Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  EXPECT_EQ(States(c, w), expected);
  // A null connection or window 0 makes SetSkipTaskbar return false.
  EXPECT_FALSE(SetSkipTaskbar(nullptr, w));
  EXPECT_FALSE(SetSkipTaskbar(c, 0));
}

}  // namespace
