/*
 * Checks PlaceClearOfPanel, which gets the work area, the window size, the panel rectangle and the
 * close button's rectangle in window coordinates, and returns the window's top-left corner. Every
 * case must produce its expected corner and must also leave the close button, moved to that
 * corner, off the panel.
 */
#include <gtest/gtest.h>

#include "ui/main/PanelClearance.h"

using namespace zefo;

namespace {

// The library window, and its close button as the common frame places it.
const QSize kLibrary(820, 635);
const QRect kClose(793, 4, 21, 21);

TEST(PanelClearanceTest, AWindowNeverLiesUnderThePanel) {
  const QRect wide(0, 0, 1280, 800);
  // Worked cases: on 1280 x 800 the centred x of 230 would reach 1050, past the panel at 963, so
  // the window is centred in the 963 pixels left of it, giving (963 - 820) / 2 = 71. Where neither
  // side has room, x -112 ends the button at -112 + 793 + 21 = 702, 5 pixels short of the panel at
  // 707. On 800 x 600 the wider window sits flush right at 800 - 820 = -20, with y held at 0
  // rather than (600 - 635) / 2.
  const struct {
    const char* name;
    QRect area;
    QRect panel;
    QSize size;
    QPoint at;
  } cases[] = {
      {"1280 x 800, the panel at its default place: left of it",
       wide,
       {963, 0, 292, 635},
       kLibrary,
       {71, 82}},
      {"no panel: centred", wide, {}, kLibrary, {230, 82}},
      {"a panel parked off the screen: centred", wide, {963, 30000, 292, 635}, kLibrary, {230, 82}},
      {"1920 x 1080: centred is clear already",
       {0, 0, 1920, 1080},
       {1603, 0, 292, 635},
       kLibrary,
       {550, 222}},
      {"a panel moved to the left: right of it", wide, {25, 0, 292, 635}, kLibrary, {388, 82}},
      {"a panel across the top: below it", wide, {0, 0, 1280, 100}, kLibrary, {230, 132}},
      {"a panel across the bottom: above it", wide, {0, 700, 1280, 100}, kLibrary, {230, 32}},
      {"a work area below a top bar", {0, 32, 1280, 768}, {963, 32, 292, 635}, kLibrary, {71, 98}},
      {"1024 x 768, room nowhere: the close button left of the panel",
       {0, 0, 1024, 768},
       {707, 0, 292, 635},
       kLibrary,
       {-112, 66}},
      {"1024 x 768, the panel at the left: flush right, the button clear",
       {0, 0, 1024, 768},
       {25, 0, 292, 635},
       kLibrary,
       {204, 66}},
      {"a screen smaller than the window: its title bar stays on it",
       {0, 0, 800, 600},
       {},
       kLibrary,
       {-20, 0}},
      {"smaller than the window, the panel at its place: the button left of the panel",
       {0, 0, 800, 600},
       {483, 0, 292, 600},
       kLibrary,
       {-336, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint at = PlaceClearOfPanel(c.area, c.size, c.panel, kClose);
    EXPECT_EQ(at, c.at);
    EXPECT_FALSE(kClose.translated(at).intersects(c.panel)) << "the close button is covered";
  }
}

}  // namespace
