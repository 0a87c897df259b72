#pragma once
// A real X server for end-to-end tests: Xvfb on a free display, input
// through the X server with xdotool (as a user's mouse and keyboard), and a
// client's test requests (what it shows, and where) over its instance
// channel, which only the test client (zefo-test-client) answers.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <memory>
#include <optional>

#include "platform/InstanceChannel.h"

namespace zefo::test {

class TDesktop {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;

  TDesktop() {
    // Xvfb picks a free display itself and writes its number on its output
    // (two tests starting at once cannot end up on one display).
    auto x = std::make_unique<QProcess>();
    x->setProcessChannelMode(QProcess::SeparateChannels);
    x->setStandardErrorFile(QProcess::nullDevice());
    x->start(QStringLiteral("Xvfb"),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!x->waitForStarted(5000)) return;
    QByteArray out;
    while (!out.contains('\n') && x->waitForReadyRead(10000)) out += x->readAllStandardOutput();
    bool ok = false;
    const int display = out.trimmed().toInt(&ok);
    if (!ok) return;
    FDisplay = QStringLiteral(":%1").arg(display);
    FServer = std::move(x);
  }
  ~TDesktop() {
    if (!FServer) return;
    FServer->terminate();
    if (!FServer->waitForFinished(5000)) FServer->kill();
  }
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  QString Display() const { return FDisplay; }

  // The environment of a client on this display.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Signed requests carry the local time read as UTC, as the service expects.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
  }

  // xdotool with these arguments; true when it succeeded.
  bool Xdo(const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  bool ClickAt(QPoint at) const {
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
  }
  bool Type(const QString& text) const {
    return Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
  }
  bool Key(const QString& key) const { return Xdo({QStringLiteral("key"), key}); }

 private:
  QString FDisplay;
  std::unique_ptr<QProcess> FServer;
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
