#pragma once
// A real X server for end-to-end tests: Xvfb on a free display (or weston's
// XWayland), optionally under a real window manager, input through the X
// server with xdotool (as a user's mouse and keyboard), and a client's test
// requests (what it shows, and where) over its instance channel, which only
// the test client (zefo-test-client) answers.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <memory>
#include <optional>

#include "platform/InstanceChannel.h"

namespace zefo::test {

// The window manager a desktop runs, started and stopped with it.
enum class TWindowManager { None, Openbox, Xfwm4, WestonXWayland };
const char* Name(TWindowManager wm);

class TDesktop {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;

  // Xvfb on a free display, with the window manager running on it; weston
  // (headless) brings its own X server, XWayland. Display() is empty when
  // something did not start.
  explicit TDesktop(TWindowManager wm = TWindowManager::None);
  ~TDesktop();
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  QString Display() const { return FDisplay; }

  // The environment of a client on this display.
  QProcessEnvironment Environment() const;

  // xdotool with these arguments; true when it succeeded.
  bool Xdo(const QStringList& args) const;
  bool ClickAt(QPoint at) const {
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
  }
  // A press at from, moved to `to` in steps as a hand does, released there.
  bool Drag(QPoint from, QPoint to) const;
  bool Type(const QString& text) const {
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
  }
  bool Key(const QString& key) const { return Xdo({QStringLiteral("key"), key}); }

  // Where the X server shows the top-level window of this title (the
  // window manager's word, not the client's), and whether one is mapped.
  QRect WindowRect(const QString& title) const;

 private:
  bool StartXvfb();
  bool StartWindowManager(TWindowManager wm);
  bool StartWeston();
  bool WaitForWindowManager() const;
  // A private session bus; its address, or empty when it did not start.
  QString StartSessionBus();

  QString FDisplay;
  QString FRuntimeDir;
  std::unique_ptr<QProcess> FServer;
  std::unique_ptr<QProcess> FManager;
  std::unique_ptr<QProcess> FBus;
};

// The client's test requests over its instance channel.
class TClientProbe {
 public:
  // The answer within timeoutMs, or nothing (no client, or it did not answer).
  static std::optional<QString> Ask(const QString& message, int timeoutMs = 1000) {
    return TInstanceChannel(kClientChannel).Send(message, timeoutMs);
  }
  static QJsonObject State() {
    const std::optional<QString> answer = Ask(QStringLiteral("test-state"), 5000);
    return answer ? QJsonDocument::fromJson(answer->toUtf8()).object() : QJsonObject();
  }
  // Where the selector's widget is on the screen; empty when it is not shown.
  static QRect Where(const QString& selector) {
    const std::optional<QString> answer = Ask(QStringLiteral("test-where ") + selector, 5000);
    if (!answer) return {};
    const QJsonObject r = QJsonDocument::fromJson(answer->toUtf8()).object();
    return r.isEmpty() ? QRect() : QRect(r["x"].toInt(), r["y"].toInt(), r["w"].toInt(), r["h"].toInt());
  }
  static bool Shot(const QString& file) {
    return Ask(QStringLiteral("test-shot ") + file, 10000) == QStringLiteral("ok");
  }
};

}  // namespace zefo::test
