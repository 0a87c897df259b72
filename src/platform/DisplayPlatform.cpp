/*
 * Picks QT_QPA_PLATFORM from the session's environment before Qt starts. It uses xcb on Wayland
 * when DISPLAY is set, wayland when it is not, and leaves Qt's choice alone otherwise or when the
 * variable is already set.
 */
#include "platform/DisplayPlatform.h"

namespace zefo {

TDisplayPlatform ChooseDisplayPlatform(const std::function<QByteArray(const char*)>& env) {
  // A platform asked for by name (a user's setting, the tests) stands.
  if (!env("QT_QPA_PLATFORM").isEmpty()) return {};
  // Either variable marks Wayland; for example, XDG_SESSION_TYPE=wayland with no WAYLAND_DISPLAY
  // still counts.
  const bool wayland = !env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == "wayland";
  if (!wayland) return {};
  // A set DISPLAY means an X server is reachable alongside the Wayland session.
  if (!env("DISPLAY").isEmpty())
    return {"xcb",
            QStringLiteral("Wayland session: running on X11 through XWayland, which lets Zefo place its "
                           "windows, dock into the screen edge and see full-screen windows.")};
  return {"wayland", QStringLiteral("Wayland session without XWayland: the compositor places the windows and "
                                    "docking into the screen edge is off.")};
}

QString ApplyDisplayPlatform() {
  const TDisplayPlatform choice = ChooseDisplayPlatform([](const char* name) { return qgetenv(name); });
  // An empty platform leaves the environment untouched.
  if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
  return choice.note;
}

}  // namespace zefo
