// The log-on autostart entry.

#include <gtest/gtest.h>

#include "platform/Autorun.h"

using namespace zefo;

namespace {

// The path is put in double quotes so its blank survives, and a '$' in it gets a backslash. The
// two flags follow the closing quote.
TEST(AutorunCommand, QuotesThePathForTheDesktopEntry) {
  EXPECT_EQ(AutorunCommand(QStringLiteral("/opt/my app/zefo")),
            QStringLiteral("\"/opt/my app/zefo\" -autostart -tray"));
  EXPECT_EQ(AutorunCommand(QStringLiteral("/a$b/z")), QStringLiteral("\"/a\\$b/z\" -autostart -tray"));
}

}  // namespace
