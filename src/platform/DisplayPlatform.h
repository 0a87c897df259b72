#pragma once
// Which of Qt's display platforms Zefo starts on, chosen from the session
// rather than left to Qt's fallback. Zefo places its panel and notices,
// docks into the screen edge and asks whether a full-screen window has the
// screen: X11 gives clients all of that, Wayland none of it. So a Wayland
// session with XWayland runs Zefo on X11 even where Qt's Wayland plugin is
// installed; one without XWayland runs it on Wayland, with docking off.

#include <QByteArray>
#include <QString>
#include <functional>

namespace zefo {

struct TDisplayPlatform {
  // For QT_QPA_PLATFORM; empty: Qt's own choice stands.
  QByteArray platform;
  // What the log says once about the choice; empty: nothing to say.
  QString note;
};

// env reads an environment variable (empty when unset).
[[nodiscard]] TDisplayPlatform ChooseDisplayPlatform(const std::function<QByteArray(const char*)>& env);

// Chooses from the process's environment and sets QT_QPA_PLATFORM; call
// before the application object exists. Returns the note to log.
QString ApplyDisplayPlatform();

}  // namespace zefo
