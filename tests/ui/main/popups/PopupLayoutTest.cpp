/*
 * Checks the two layout helpers without any window. PopupHeightsFor turns an entry count into
 * window height, footer height and footer text. StackPopups turns a work area, the visible
 * windows' sizes from the bottom up and an optional panel rectangle into each window's top-left
 * corner.
 */
#include <gtest/gtest.h>

#include "ui/main/popups/PopupLayout.h"

using namespace zefo;

TEST(PopupLayoutTest, HeightAndFooterFollowTheNumberOfEntries) {
  // 30 plus 67 per row, up to three rows, gives 97, 164 and 231. From four entries on, the window
  // stays at 231 + 29 = 260, and the 29-pixel footer counts the entries past three.
  const struct {
    int entries;
    int window;
    int footer;
    const char* text;
  } cases[] = {
      {0, 30, 0, ""},
      {1, 97, 0, ""},
      {2, 164, 0, ""},
      {3, 231, 0, ""},
      {4, 260, 29, "还有1条信息"},
      {5, 260, 29, "还有2条信息"},
      {12, 260, 29, "还有9条信息"},
  };
  for (const auto& c : cases) {
    const TPopupHeights h = PopupHeightsFor(c.entries);
    EXPECT_EQ(h.window, c.window) << c.entries;
    EXPECT_EQ(h.footer, c.footer) << c.entries;
    EXPECT_EQ(h.footerText, QString::fromUtf8(c.text)) << c.entries;
  }
}

TEST(PopupLayoutTest, WindowsStackUpwardsFromTheWorkAreaCorner) {
  const QSize one(292, 97), two(292, 164), full(292, 260);
  // Each window stands 5 pixels in from the right and bottom edges, 800 - 292 - 5 = 503 and 600 -
  // 97 - 5 = 498, and each next one sits directly on the last: 334 - 260 = 74.
  const struct {
    const char* name;
    QRect area;
    QList<QSize> sizes;  // recommendation, wish, update (the visible ones)
    QList<QPoint> points;
  } cases[] = {
      {"none", {0, 0, 800, 600}, {}, {}},
      {"one window", {0, 0, 800, 600}, {one}, {{503, 498}}},
      {"two windows", {0, 0, 800, 600}, {one, one}, {{503, 498}, {503, 401}}},
      {"three of different heights", {0, 0, 800, 600}, {one, two, full}, {{503, 498}, {503, 334}, {503, 74}}},
      {"work area with a panel left and on top", {64, 32, 1216, 992}, {full, one}, {{983, 759}, {983, 662}}},
  };
  for (const auto& c : cases) EXPECT_EQ(StackPopups(c.area, c.sizes), c.points) << c.name;
}

// The stack never covers the panel: beside it, still at the bottom, when the
// panel stands at the corner; where it is when the panel stands elsewhere.
TEST(PopupLayoutTest, TheStackStandsBesideAPanelAtTheCorner) {
  const QRect area(0, 0, 1280, 800);
  const QSize one(292, 97), full(292, 260);
  // Any overlap moves the whole stack to 5 pixels left of the panel, 963 - 5 - 292 = 666, at the
  // same heights. When that would start left of the work area, as 200 - 297 does, the stack keeps
  // the corner. An empty rectangle counts as no panel.
  const struct {
    const char* name;
    QRect area;
    QRect panel;
    QList<QSize> sizes;
    QList<QPoint> points;
  } cases[] = {
      {"no panel (hidden or docked away)", area, {}, {one}, {{983, 698}}},
      {"a panel at the top, clear of the stack", area, {963, 0, 292, 635}, {one}, {{983, 698}}},
      {"the default panel reaching down to the stack", area, {963, 0, 292, 700}, {one}, {{666, 698}}},
      {"a tall stack meets a short panel", area, {963, 0, 292, 560}, {one, full}, {{666, 698}, {666, 438}}},
      {"a short stack misses it", area, {963, 0, 292, 560}, {one}, {{983, 698}}},
      {"a panel at the bottom corner", area, {983, 300, 297, 500}, {one, one}, {{686, 698}, {686, 601}}},
      {"one pixel of overlap is enough", area, {700, 794, 284, 1}, {one}, {{403, 698}}},
      {"no room left of it: the corner as before", {0, 0, 600, 600}, {200, 0, 292, 600}, {one}, {{303, 498}}},
      {"a work area that does not start at 0",
       {64, 32, 1216, 768},
       {400, 500, 900, 300},
       {one},
       {{103, 698}}},
      {"an empty panel frame", area, {1000, 700, 0, 0}, {one}, {{983, 698}}},
  };
  for (const auto& c : cases) EXPECT_EQ(StackPopups(c.area, c.sizes, c.panel), c.points) << c.name;
}
