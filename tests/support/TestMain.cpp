// Shared main of every test executable: fresh XDG folders before anything
// reads them, the offscreen platform, and an application object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QTimer>

#include "TestEnv.h"

namespace {

// True when an event loop started now would return at once: the client
// was ended (QCoreApplication::exit) while no loop ran, as in a test.
bool QuitPending() {
  QEventLoop probe;
  QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
  return probe.exec() == -1;
}

// Many tests run in one process. A test that ends the client leaves the
// thread's quit flag set, and every event loop of the tests after it
// (dialogs, waits for the service) would return at once. Only the
// application's own loop clears the flag: run it for one pass, without the
// quit notice, since nothing quits.
class TQuitFlagReset : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!QuitPending()) return;
    const QSignalBlocker quiet(QCoreApplication::instance());
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("ZEFO_BIN_DIR")) qputenv("ZEFO_BIN_DIR", ZEFO_TEST_BIN_DIR);
  if (!qEnvironmentVariableIsSet("ZEFO_TEST_TMP")) qputenv("ZEFO_TEST_TMP", ZEFO_TEST_TMP_DIR);
  zefo::test::UseFreshXdgFolders();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Web views: Chromium cannot sandbox a process run as root.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TQuitFlagReset);
  return RUN_ALL_TESTS();
}
