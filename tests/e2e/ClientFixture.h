#pragma once
// The fixture of end-to-end tests with the client (the test client, which
// answers the test requests) on its own Xvfb display against the reference
// service, in the test's own XDG folders:
// starting the client, waiting for what it shows, clicking where its
// widgets are, screenshots into e2e-shots/<test>/ beside the test, and what
// config.ini and cache.db hold.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <functional>

#include "Desktop.h"
#include "Processes.h"
#include "RefService.h"
#include "TestEnv.h"
#include "WebEngineSanitizer.h"

namespace zefo::test {

class ClientOnDesktopTest : public ::testing::Test {
 protected:
  explicit ClientOnDesktopTest(TWindowManager wm = TWindowManager::None) : desktop(wm) {}

  void SetUp() override {
    UseFreshXdgFolders();
    ASSERT_TRUE(service.Ok()) << "reference service did not start";
    service.ExportEnvironment();
    ASSERT_FALSE(desktop.Display().isEmpty()) << "the X server or its window manager did not start";
    shots = QDir::current().absoluteFilePath(
        QStringLiteral("e2e-shots/") +
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QDir().mkpath(shots);
  }

  QProcess& StartClient(const QProcessEnvironment& extra = {}) {
    QProcessEnvironment env = desktop.Environment();
    AddClientSanitizerOptions(env);
    env.insert(extra);
    QProcess& p = procs.Start(BinDir() + QStringLiteral("/zefo-test-client"), {}, env);
    EXPECT_TRUE(TProcesses::WaitForChannel(kClientChannel));
    return p;
  }

  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (done()) return true;
      QThread::msleep(100);
    }
    return false;
  }
  // Waits up to timeoutMs for the client's state to satisfy test.
  static bool WaitState(const std::function<bool(const QJsonObject&)>& test, int timeoutMs = 20000) {
    return WaitFor([&] { return test(TClientProbe::State()); }, timeoutMs);
  }
  static QRect WaitWhere(const QString& selector, int timeoutMs = 20000) {
    QRect r;
    WaitFor([&] { return !(r = TClientProbe::Where(selector)).isEmpty(); }, timeoutMs);
    return r;
  }
  // A click in the middle of what the selector names, once it shows.
  bool Click(const QString& selector) {
    const QRect r = WaitWhere(selector);
    EXPECT_FALSE(r.isEmpty()) << selector.toStdString() << " is not shown";
    return !r.isEmpty() && desktop.ClickAt(r.center());
  }
  // In the open login window, QQ, then the first button of the service's
  // page (with the keyboard, from the top of the page: the page may still be
  // loading, so a few tries): a login with the QQ account the service has
  // bound. True once the client is logged in as it.
  bool LogInWithBoundQQ() {
    if (!Click(QStringLiteral("LoginForm/ImageButtonQQ"))) return false;
    const QRect loginWindow = WaitWhere(QStringLiteral("LoginForm"));
    for (int attempt = 0; attempt < 3; ++attempt) {
      desktop.ClickAt(loginWindow.topLeft() + QPoint(12, 40));
      desktop.Key(QStringLiteral("Tab"));
      desktop.Key(QStringLiteral("Return"));
      if (WaitState(
              [](const QJsonObject& s) {
                return s["logged"].toBool() && s["login"].toString() == QStringLiteral("zefo_qq_demo");
              },
              10000))
        return true;
    }
    return false;
  }
  void Shot(const QString& step) {
    EXPECT_TRUE(TClientProbe::Shot(shots + QLatin1Char('/') + step + QStringLiteral(".png")))
        << step.toStdString();
  }

  static bool HasWindow(const QJsonObject& state, const QString& name) {
    for (const QJsonValue& w : state["windows"].toArray())
      if (w["name"].toString() == name) return true;
    return false;
  }
  static QStringList FollowIds(const QJsonObject& state) {
    QStringList ids;
    for (const QJsonValue& r : state["follow"].toArray()) ids << r["id"].toString();
    return ids;
  }
  static int Unread(const QJsonObject& state, const QString& id) {
    for (const QJsonValue& r : state["follow"].toArray())
      if (r["id"].toString() == id) return r["unread"].toInt();
    return -1;
  }
  static QStringList Sorted(QStringList ids) {
    ids.sort();
    return ids;
  }
  // The ids cache.db holds for the user, sorted.
  static QStringList CachedFollows(const QString& user) {
    SQLite::Database db(
        (qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zefo/cache.db")).toStdString());
    SQLite::Statement q(db, "SELECT resource_id FROM user_resource WHERE user_id = ? ORDER BY resource_id");
    q.bind(1, user.toStdString());
    QStringList ids;
    while (q.executeStep()) ids << QString::fromStdString(q.getColumn(0).getString());
    return ids;
  }
  QString ConfigText() const {
    QFile f(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zefo/config.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  RefService service;
  TDesktop desktop;
  TProcesses procs;
  QString shots;
};

}  // namespace zefo::test
