// The player video mode lifts out of a site page, and the play page.

#include <gtest/gtest.h>

#include "ui/detail/FlashExtract.h"

namespace zefo {
namespace {

// Builds an element from its tag, then its width and height in that order.
THtmlElement E(const char* tag, int w, int h) { return {QString::fromLatin1(tag), w, h}; }

// `best` is GetBestObject's index, -1 for none; `choice` and `chosen` are what Choose returns and
// writes through its pointer.
struct TCase {
  const char* name;
  QList<THtmlElement> elements;
  int best;  // GetBestObject
  TPlayerChoice choice;
  int chosen;
};
// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class FlashExtractTest : public ::testing::TestWithParam<TCase> {};

TEST_P(FlashExtractTest, Chooses) {
  const TCase& c = GetParam();
  const THtmlDocumentObject doc(c.elements);
  EXPECT_EQ(doc.GetBestObject(), c.best);
  // Starts at -2, a value no case expects, so every case proves Choose wrote its out-parameter, -1
  // included.
  int chosen = -2;
  EXPECT_EQ(doc.Choose(&chosen), c.choice);
  EXPECT_EQ(chosen, c.chosen);
}

// In embed_only and embed_larger_than_object GetBestObject reports the embed at 0, and Choose
// writes 0 too, yet returns None. side_of_400 fails only on the side rule: its area of 400 × 900 =
// 360,000 is well past 100,000. In video_page the 1×1 object is too small, so the 960×540 video at
// index 2 is chosen over the 500×500 one.
INSTANTIATE_TEST_SUITE_P(
    Pages, FlashExtractTest,
    ::testing::Values(TCase{"larger_object_wins",
                            {E("object", 401, 401), E("object", 640, 480)},
                            1,
                            TPlayerChoice::LiftObject,
                            1},
                      TCase{"decoy_and_embed",
                            {E("embed", 300, 200), E("object", 401, 401), E("object", 640, 480)},
                            2,
                            TPlayerChoice::LiftObject,
                            2},
                      // An embed is never lifted: the page never switches.
                      TCase{"embed_only", {E("embed", 800, 600)}, 0, TPlayerChoice::None, 0},
                      TCase{"embed_larger_than_object",
                            {E("embed", 800, 600), E("object", 640, 480)},
                            0,
                            TPlayerChoice::None,
                            0},
                      // Both sides must exceed 400 and the area 100,000.
                      TCase{"side_of_400", {E("object", 400, 900)}, -1, TPlayerChoice::None, -1},
                      // Equal areas: the earlier one stays.
                      TCase{"equal_area_keeps_first",
                            {E("object", 500, 600), E("object", 600, 500)},
                            0,
                            TPlayerChoice::LiftObject,
                            0},
                      TCase{"nothing", {}, -1, TPlayerChoice::None, -1},
                      // Without a large object or embed, the largest <video> fills the view.
                      TCase{"video_page",
                            {E("object", 1, 1), E("video", 500, 500), E("video", 960, 540)},
                            -1,
                            TPlayerChoice::FillWithVideo,
                            2},
                      TCase{"object_page_keeps_its_object",
                            {E("object", 640, 480), E("video", 1280, 720)},
                            0,
                            TPlayerChoice::LiftObject,
                            0},
                      TCase{"small_video", {E("video", 320, 240)}, -1, TPlayerChoice::None, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayPageTest, WrapsThePlayerInABodyWithoutMargins) {
  // The player's markup sits unchanged between an opening body with zero padding and margin and
  // its closing tag, every line ending in CRLF.
  EXPECT_EQ(PlayPageText(QStringLiteral("<object width=\"100%\"></object>")),
            QStringLiteral(
                "<body style=\"padding:0;margin:0;\">\r\n<object width=\"100%\"></object>\r\n</body>\r\n"));
}

}  // namespace
}  // namespace zefo
