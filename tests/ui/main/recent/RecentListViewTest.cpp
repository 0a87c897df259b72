// Where a resource whose poster came after the history goes on the page.

#include <gtest/gtest.h>

#include "ui/main/recent/RecentListView.h"

namespace zefo {
namespace {

TEST(RecentListView, ALatePosterTakesItsPlaceInTheHistory) {
  const QStringList history{"A", "B", "C", "D"};
  const struct {
    QStringList rows;
    const char* id;
    int index;
  } cases[] = {
      {{}, "B", 0},
      {{"A", "C", "D"}, "B", 1},
      {{"B", "C", "D"}, "A", 0},
      {{"A", "B", "C"}, "D", 3},
      // A play after the history stays on top; a row of an older history is
      // passed over.
      {{"P", "A", "D"}, "C", 2},
      {{"A", "old", "C"}, "B", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsertIndexInOrder(c.rows, c.id, history), c.index)
        << c.rows.join(",").toStdString() << " + " << c.id;
}

}  // namespace
}  // namespace zefo
