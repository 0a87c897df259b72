// The display platform chosen from the session's environment.

#include <gtest/gtest.h>

#include <QMap>

#include "platform/DisplayPlatform.h"

using namespace zefo;

// The lookup lambda returns an empty QByteArray for an unset name. An empty platform means Qt's
// default is left alone. A Wayland session, seen through WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland, gets "xcb" when DISPLAY is set and "wayland" when it is not, each with
// a note. A QT_QPA_PLATFORM set in the environment wins over both: no choice and no note.
TEST(DisplayPlatform, X11WhereverXWaylandIsThereWaylandWithoutIt) {
  struct Case {
    const char* what;
    QMap<QByteArray, QByteArray> env;
    QByteArray platform;
    bool note;
  } cases[] = {
      {"X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "", false},
      {"nothing known", {}, "", false},
      {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb", true},
      {"Wayland by session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb", true},
      {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland", true},
      {"session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, "wayland", true},
      {"a platform asked for", {{"QT_QPA_PLATFORM", "offscreen"}, {"WAYLAND_DISPLAY", "w"}}, "", false},
      {"Wayland asked for",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}},
       "",
       false},
  };
  for (const Case& c : cases) {
    // QMap::value gives a default-constructed, empty QByteArray for a missing key, which is how an
    // unset variable is presented to ChooseDisplayPlatform.
    const TDisplayPlatform choice =
        ChooseDisplayPlatform([&](const char* name) { return c.env.value(name); });
    EXPECT_EQ(choice.platform, c.platform) << c.what;
    EXPECT_EQ(!choice.note.isEmpty(), c.note) << c.what;
  }
}
