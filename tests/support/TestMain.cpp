// Shared main of every test executable: fresh XDG folders before anything
// reads them, the offscreen platform, and an application object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include "TestEnv.h"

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
  return RUN_ALL_TESTS();
}
