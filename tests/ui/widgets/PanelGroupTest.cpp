/*
 * Tests TPanelContainer, which stacks panels vertically in index order, each top at the bottom of
 * the one before. After inserts, removals and moves it realigns from the affected index unless
 * alignment is suppressed, and it reports its summed height and a change callback. Later tests
 * cover TItemPanel cloning a template form and SkinPixmap loading skin pictures. The fixture owns
 * every panel through unique_ptr, because removing a panel only detaches it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <vector>

#include "ui/widgets/ItemPanel.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/Skin.h"

using namespace zefo;

namespace {

class PanelGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { container.resize(280, 400); }
  // The width matches the container's 280, so only the height varies between panels.
  QWidget* Panel(int height) {
    auto* w = new QWidget;
    w->resize(280, height);
    owned.emplace_back(w);
    return w;
  }
  // Tops in container order, which is what every stacking expectation compares.
  std::vector<int> Tops() const {
    std::vector<int> tops;
    for (QWidget* w : container.Items()) tops.push_back(w->y());
    return tops;
  }
  TPanelContainer container;
  std::vector<std::unique_ptr<QWidget>> owned;  // panels are never destroyed by the stack
};

TEST_F(PanelGroupTest, PanelsStackTopToBottomAndCountTheirHeight) {
  int changes = 0;
  container.OnContentChange = [&](TPanelContainer*) { ++changes; };
  container.Insert(0, Panel(74));
  container.Insert(1, Panel(74));
  container.Insert(2, Panel(30));
  EXPECT_EQ(Tops(), (std::vector<int>{0, 74, 148}));
  // 74 + 74 + 30 = 178, and OnContentChange fires once for each of the three inserts.
  EXPECT_EQ(container.ContentHeight(), 178);
  EXPECT_EQ(changes, 3);
}

TEST_F(PanelGroupTest, InsertAtTopOfAScrolledListTakesTheOldFirstTop) {
  for (int i = 0; i < 3; ++i) container.Insert(i, Panel(74));
  for (QWidget* w : container.Items()) w->move(0, w->y() - 100);  // scrolled by 100
  QWidget* fresh = Panel(74);
  container.Insert(0, fresh);
  EXPECT_EQ(container.Item(0), fresh);
  // The new first panel takes the old first top of -100 instead of 0, so the scroll offset is
  // kept. The rest follow at -100 + 74 = -26, then 48 and 122.
  EXPECT_EQ(Tops(), (std::vector<int>{-100, -26, 48, 122}));
}

TEST_F(PanelGroupTest, RemovingTheFirstKeepsItsTopForTheNextAndTheOnlyOneEmptiesTheStack) {
  for (int i = 0; i < 3; ++i) container.Insert(i, Panel(74));
  for (QWidget* w : container.Items()) w->move(0, w->y() - 20);
  QWidget* first = container.Item(0);
  container.Remove(first);
  // The second panel moves up to the removed panel's top of -20, and the third to -20 + 74 = 54.
  EXPECT_EQ(Tops(), (std::vector<int>{-20, 54}));
  EXPECT_EQ(first->parent(), nullptr) << "detached, not destroyed";
  container.Clear();
  QWidget* only = Panel(50);
  container.Insert(0, only);
  container.Remove(only);
  EXPECT_EQ(container.ContentHeight(), 0);
  EXPECT_EQ(container.BaseItem(), nullptr);
  // Removing the only panel resets the height, the base item and the content length.
  EXPECT_EQ(container.GetContentLength(), 0);
}

TEST_F(PanelGroupTest, MovingRealignsFromTheSmallerIndex) {
  for (int i = 0; i < 7; ++i) container.Insert(i, Panel(10 + i));
  QWidget* fifth = container.Item(5);
  container.Move(5, 0);
  EXPECT_EQ(container.Item(0), fifth);
  // Heights are 10 to 16. With the 15-high panel first, the tops are 0, 15, 25, 36, 48, 61 and 75.
  // Moving it back to index 5 gives 0, 10, 21, 33, 46, 60 and 75.
  EXPECT_EQ(Tops(), (std::vector<int>{0, 15, 25, 36, 48, 61, 75}));
  container.Move(0, 5);
  EXPECT_EQ(container.Item(5), fifth);
  EXPECT_EQ(Tops(), (std::vector<int>{0, 10, 21, 33, 46, 60, 75}));
}

TEST_F(PanelGroupTest, SuppressedAlignmentLeavesPositionsUntilReleased) {
  container.Insert(0, Panel(74));
  container.SetSuppressAlign(true);
  container.Insert(0, Panel(74));
  container.Insert(0, Panel(74));
  // The first panel, now at index 2 after two inserts in front of it, still sits at 0.
  EXPECT_EQ(container.Item(2)->y(), 0) << "nothing moved while suppressed";
  container.SetSuppressAlign(false);
  // The explicit ReAlignFrom(0) restacks all three at 74-pixel steps.
  container.ReAlignFrom(0);
  EXPECT_EQ(Tops(), (std::vector<int>{0, 74, 148}));
}

TEST(ItemPanel, CopiesTheTemplateAndFindsPartsByIndex) {
  QWidget form;
  form.resize(278, 74);
  auto* a = new QLabel(QStringLiteral("a"), &form);
  a->setGeometry(1, 2, 30, 10);
  auto* b = new QLabel(QStringLiteral("b"), &form);
  b->setGeometry(40, 2, 30, 10);
  QWidget stranger;
  // A null parent with the form as template. The entry takes the form's size and holds one clone
  // per template child, looked up by the template child's pointer. A widget outside the template
  // gives nullptr, and the default colour is white.
  TItemPanel entry(nullptr, &form);
  EXPECT_EQ(entry.size(), QSize(278, 74));
  auto* cb = entry.FindCloneAs<QLabel>(b);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->text(), QStringLiteral("b"));
  EXPECT_EQ(cb->geometry(), QRect(40, 2, 30, 10));
  EXPECT_EQ(entry.FindClone(&stranger), nullptr);
  EXPECT_EQ(entry.Color(), QColor(Qt::white));
}

TEST(Skin, PicturesRenderAtTheirSizeForThePixelRatio) {
  const QPixmap p = SkinPixmap(QStringLiteral("play_normal"), QSize(), 2.0);
  ASSERT_FALSE(p.isNull());
  // At pixel ratio 2 the picture has twice its 21x20 logical size in device pixels. A name with no
  // picture gives a null pixmap.
  EXPECT_EQ(p.size(), QSize(42, 40));
  EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(21, 20));
  EXPECT_TRUE(SkinPixmap(QStringLiteral("no_such_picture")).isNull());
}

}  // namespace
