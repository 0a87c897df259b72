#include <gtest/gtest.h>

#include "ui/main/popups/PopupLayout.h"

using namespace zefo;

TEST(PopupLayoutTest, HeightAndFooterFollowTheNumberOfEntries) {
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
