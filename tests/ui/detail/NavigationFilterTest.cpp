// What the play panel's view loads, shows as its address, or refuses.

#include <gtest/gtest.h>

#include "ui/detail/NavigationFilter.h"

namespace zefo {
namespace {

const QString kPlayPage = QStringLiteral("file:///home/u/.local/share/Zefo/play.html");

struct TCase {
  const char* url;
  bool topFrame;
  TNavigation expected;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.url << (c.topFrame ? " (top)" : " (frame)"); }

class NavigationFilterTest : public ::testing::TestWithParam<TCase> {};

TEST_P(NavigationFilterTest, Decides) {
  const TCase& c = GetParam();
  EXPECT_EQ(BeforeNavigate(QString::fromUtf8(c.url), c.topFrame, kPlayPage), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationFilterTest,
    ::testing::Values(TCase{"https://v.example/ep/1", true, TNavigation::ShowAddress},
                      TCase{"HTTP://v.example/ep/1", true, TNavigation::ShowAddress},
                      // First ":" at position 6: passes, the address shown stays.
                      TCase{"about:blank", true, TNavigation::Pass},
                      // A three-letter scheme (":" at position 4) and no scheme pass unchanged.
                      TCase{"ftp://x/", true, TNavigation::Pass}, TCase{"noscheme", true, TNavigation::Pass},
                      TCase{"javascript:alert(1)", true, TNavigation::Cancel},
                      TCase{"JavaScript:void(0)", true, TNavigation::Cancel},
                      // The play page is the one file the view loads; any other is refused.
                      TCase{"file:///home/u/.local/share/Zefo/play.html", true, TNavigation::Pass},
                      TCase{"FILE:///home/u/.local/share/Zefo/play.html", true, TNavigation::Pass},
                      TCase{"file:///home/u/.local/share/Zefo/x/../play.html", true, TNavigation::Pass},
                      TCase{"file:///etc/passwd", true, TNavigation::Cancel},
                      TCase{"file:///home/u/.local/share/Zefo/cache.db", true, TNavigation::Cancel},
                      // Frames are not the view's own navigations.
                      TCase{"javascript:alert(1)", false, TNavigation::Pass},
                      TCase{"https://ads.example/", false, TNavigation::Pass}));

}  // namespace
}  // namespace zefo
