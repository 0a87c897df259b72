#include "Desktop.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <cstring>

#include "SessionBus.h"
#include "TestEnv.h"

namespace zefo::test {
namespace {

QProcessEnvironment OnDisplay(const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  return env;
}

std::unique_ptr<QProcess> Start(const QString& program, const QStringList& args,
                                const QProcessEnvironment& env) {
  auto p = std::make_unique<QProcess>();
  p->setProcessEnvironment(env);
  p->setStandardOutputFile(QProcess::nullDevice());
  p->setStandardErrorFile(QProcess::nullDevice());
  p->start(program, args);
  if (!p->waitForStarted(5000)) return nullptr;
  return p;
}

void Stop(std::unique_ptr<QProcess>& p) {
  if (!p) return;
  p->terminate();
  if (!p->waitForFinished(5000)) {
    p->kill();
    p->waitForFinished(2000);
  }
  p.reset();
}

// Whether a window manager has announced itself on the display (EWMH).
bool ManagerRuns(const QByteArray& display) {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(display.constData(), &screenNumber);
  bool runs = false;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* reply =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      runs = reply && xcb_get_property_value_length(reply) == 4;
      std::free(reply);
    }
    std::free(atom);
  }
  xcb_disconnect(c);
  return runs;
}

}  // namespace

const char* Name(TWindowManager wm) {
  switch (wm) {
    case TWindowManager::None:
      return "bare X";
    case TWindowManager::Openbox:
      return "openbox";
    case TWindowManager::Xfwm4:
      return "xfwm4";
    case TWindowManager::WestonXWayland:
      return "weston's XWayland";
  }
  return "?";
}

TDesktop::TDesktop(TWindowManager wm) {
  if (wm == TWindowManager::WestonXWayland) {
    if (!StartWeston()) FDisplay.clear();
    return;
  }
  // On a loaded machine a window manager now and then fails to start on a
  // new display (it cannot open it, and ends or hangs); a new display and a
  // new manager are tried then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartXvfb() && StartWindowManager(wm)) return;
    Stop(FManager);
    Stop(FServer);
    Stop(FBus);
  }
  FDisplay.clear();
}

TDesktop::~TDesktop() {
  // The manager first: it may keep windows of its own on the server.
  Stop(FManager);
  Stop(FServer);
  Stop(FBus);
}

QString TDesktop::StartSessionBus() {
  QString address;
  FBus = zefo::test::StartSessionBus(&address);
  return address;
}

bool TDesktop::StartXvfb() {
  // -noreset: an X server resets when its last client leaves, and a client
  // connecting meanwhile is refused; the readiness and manager checks here
  // connect and leave again and again.
  // A display number of its own, drawn from a range no other X server here
  // uses (Xvfb's own pick, -displayfd, takes the lowest free one, and two
  // servers starting at once over a stale lock file could both take it).
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int display = 100 + int(QRandomGenerator::global()->bounded(800));
    if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) continue;
    auto x = std::make_unique<QProcess>();
    x->setStandardOutputFile(QProcess::nullDevice());
    x->setStandardErrorFile(QProcess::nullDevice());
    x->start(QStringLiteral("Xvfb"),
             {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
              QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight), QStringLiteral("-nolisten"),
              QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!x->waitForStarted(5000)) return false;
    const QByteArray name = QStringLiteral(":%1").arg(display).toUtf8();
    // Ready once it takes connections; gone when another took the number.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && x->state() == QProcess::Running) {
      xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
      const bool up = !xcb_connection_has_error(c);
      xcb_disconnect(c);
      if (up) {
        FDisplay = QString::fromUtf8(name);
        FServer = std::move(x);
        return true;
      }
      QThread::msleep(20);
    }
    Stop(x);
  }
  return false;
}

bool TDesktop::StartWindowManager(TWindowManager wm) {
  if (wm == TWindowManager::None) return true;
  QProcessEnvironment env = OnDisplay(FDisplay);
  QString program;
  QStringList args;
  if (wm == TWindowManager::Openbox) {
    program = QStringLiteral("openbox");
    args = {QStringLiteral("--sm-disable")};
  } else if (wm == TWindowManager::Xfwm4) {
    // xfwm4 reads its settings over a session bus: a private one, which
    // ends with the desktop (and the settings daemon it starts with it).
    // Without the accessibility bridge it asks for no accessibility bus.
    const QString bus = StartSessionBus();
    if (bus.isEmpty()) return false;
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    program = QStringLiteral("xfwm4");
    args = {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")};
  } else {
    return false;
  }
  FManager = Start(program, args, env);
  if (!FManager) return false;
  // It announces itself within a second or two; one that has not after
  // five will not.
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    if (ManagerRuns(FDisplay.toUtf8())) return true;
    if (FManager->state() != QProcess::Running) return false;
    QThread::msleep(50);
  }
  return false;
}

bool TDesktop::StartWeston() {
  // Headless: no screen, a Wayland socket in a runtime folder of its own,
  // and XWayland on a free X display, which weston names in its log.
  FRuntimeDir = MakeTempDir(QStringLiteral("weston"));
  QFile(FRuntimeDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString log = FRuntimeDir + QStringLiteral("/weston.log");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntimeDir);
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  FServer = Start(
      QStringLiteral("weston"),
      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
       QStringLiteral("--width=%1").arg(kWidth), QStringLiteral("--height=%1").arg(kHeight),
       QStringLiteral("--socket=zefo-test"), QStringLiteral("--idle-time=0"), QStringLiteral("--log=") + log},
      env);
  if (!FServer) return false;
  const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired() && FServer->state() == QProcess::Running) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
      const QRegularExpressionMatch m = listening.match(QString::fromUtf8(file.readAll()));
      if (m.hasMatch()) {
        FDisplay = m.captured(1);
        // XWayland starts on the first X client; its manager comes with it.
        return WaitForWindowManager();
      }
    }
    QThread::msleep(50);
  }
  return false;
}

bool TDesktop::WaitForWindowManager() const {
  QDeadlineTimer deadline(15000);
  while (!deadline.hasExpired()) {
    if (ManagerRuns(FDisplay.toUtf8())) return true;
    QThread::msleep(50);
  }
  return false;
}

QProcessEnvironment TDesktop::Environment() const {
  QProcessEnvironment env = OnDisplay(FDisplay);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // Signed requests carry the local time read as UTC, as the service expects.
  env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  return env;
}

bool TDesktop::Xdo(const QStringList& args) const {
  QProcess p;
  p.setProcessEnvironment(OnDisplay(FDisplay));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TDesktop::Drag(QPoint from, QPoint to) const {
  QStringList args = {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("mousedown"), QStringLiteral("1")};
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    const QPoint at = from + (to - from) * i / kSteps;
    args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
         << QString::number(at.x()) << QString::number(at.y());
  }
  args << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
       << QStringLiteral("1");
  return Xdo(args);
}

QRect TDesktop::WindowRect(const QString& title) const {
  QProcess p;
  p.setProcessEnvironment(OnDisplay(FDisplay));
  p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^%1$").arg(title),
                                      QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")});
  if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
  QRect r;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QString key = line.section(QLatin1Char('='), 0, 0);
    const int value = line.section(QLatin1Char('='), 1).toInt();
    if (key == QLatin1String("X")) r.moveLeft(value);
    if (key == QLatin1String("Y")) r.moveTop(value);
    if (key == QLatin1String("WIDTH")) r.setWidth(value);
    if (key == QLatin1String("HEIGHT")) r.setHeight(value);
  }
  return r;
}

}  // namespace zefo::test
