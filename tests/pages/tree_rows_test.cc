// The row table: growth steps, order and release; decimalText.
#include "pages/tree_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends rows numbered on from the last one in use.
void addNumbered(int count) {
  // Row i gets kind i % 9, record i, target i + 1, depth i % 7 and its own number as text, so the
  // checks can recompute every field from the index alone.
  for (int i = NavTree::treeRowCount, end = i + count; i < end; ++i)
    NavTree::addRow(RowKind(i % 9), i, i + 1, i % 7, decimalText(i));
}

}  // namespace

// Each time an append finds the table full, the capacity grows by 256 up to 1536 and then by a
// fifth, rounded down. For example, 1536 * 1.2 = 1843.2 gives 1843, and 1843 * 1.2 = 2211.6 gives
// 2211.
TEST(TreeRows, GrowBy256UpTo1536ThenByAFifth) {
  NavTree::startRows();
  EXPECT_EQ(NavTree::treeRowCapacity, 256);
  addNumbered(256);
  EXPECT_EQ(NavTree::treeRowCapacity, 256);  // exactly 256 rows never grow
  std::vector<std::pair<int, int>> steps;    // (rows before the append, capacity after it)
  int last = 256;
  while (NavTree::treeRowCount < 3000) {
    int before = NavTree::treeRowCount;
    NavTree::addRow(rowDocument, before, before + 1, before % 7, decimalText(before));
    if (NavTree::treeRowCapacity != last) {
      steps.push_back({before, NavTree::treeRowCapacity});
      last = NavTree::treeRowCapacity;
    }
  }
  std::vector<std::pair<int, int>> expected = {{256, 512},   {512, 768},   {768, 1024},
                                               {1024, 1280}, {1280, 1536}, {1536, 1843},
                                               {1843, 2211}, {2211, 2653}, {2653, 3183}};
  EXPECT_EQ(steps, expected);
  // Every row kept its values, in the order added, across all the growth steps.
  for (int i = 0; i < NavTree::treeRowCount; ++i) {
    const TreeRow& row = NavTree::treeRows[static_cast<size_t>(i)];
    ASSERT_EQ(row.record, i);
    ASSERT_EQ(row.targetRecord, i + 1);
    ASSERT_EQ(row.depth, i % 7);
    ASSERT_EQ(row.html, decimalText(i));
    // Only the first 256 rows came from addNumbered; the rest were added as rowDocument.
    if (i < 256) {
      ASSERT_EQ(row.kind, RowKind(i % 9));
    }
  }
  NavTree::releaseRows();
  EXPECT_EQ(NavTree::treeRowCount, 0);
  EXPECT_EQ(NavTree::treeRows, nullptr);
}

TEST(TreeRows, AFreshTreeStartsEmpty) {
  NavTree::startRows();
  addNumbered(300);
  NavTree::deepestRowDepth = 9;
  NavTree::releaseRows();
  // Starting again after a release resets the count, the capacity and the deepest depth, and row 0
  // no longer holds its old text.
  NavTree::startRows();
  EXPECT_EQ(NavTree::treeRowCount, 0);
  EXPECT_EQ(NavTree::treeRowCapacity, 256);
  EXPECT_EQ(NavTree::deepestRowDepth, 0);
  EXPECT_TRUE(NavTree::treeRows[0].html.empty());
  NavTree::releaseRows();
}

// growRows keeps the same buffer when the new capacity is not larger. Otherwise it moves the rows
// into a new buffer, whose added rows are empty.
TEST(TreeRows, GrowRowsKeepsASmallerOrEqualCapacity) {
  auto rows = std::make_unique<TreeRow[]>(4);
  rows[3].html = "x";
  TreeRow* original = rows.get();
  rows = NavTree::growRows(std::move(rows), 4, 4);
  EXPECT_EQ(rows.get(), original);
  rows = NavTree::growRows(std::move(rows), 4, 8);
  EXPECT_NE(rows.get(), original);
  EXPECT_EQ(rows[3].html, "x");
  EXPECT_TRUE(rows[4].html.empty());
}

// The target row is the count minus three, raised to 1 when it falls below that: two rows give row
// 1, six give row 3, and an empty table is left unchanged.
TEST(TreeRows, PrependGoesThreeRowsFromTheEndButNeverToRowZero) {
  NavTree::startRows();
  NavTree::prependToRow("x");  // no row 1 yet: nothing happens
  addNumbered(2);
  NavTree::prependToRow("a");
  EXPECT_EQ(NavTree::treeRows[1].html, "a1");
  addNumbered(4);  // six rows: index 3
  NavTree::prependToRow("b");
  EXPECT_EQ(NavTree::treeRows[3].html, "b3");
  EXPECT_EQ(NavTree::treeRows[0].html, "0");
  NavTree::releaseRows();
}

TEST(DecimalText, WritesSignedNumbers) {
  EXPECT_EQ(decimalText(0), "0");
  EXPECT_EQ(decimalText(-1), "-1");
  EXPECT_EQ(decimalText(57), "57");
  EXPECT_EQ(decimalText(2147483647), "2147483647");
  // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
  EXPECT_EQ(decimalText(-2147483647 - 1), "-2147483648");
}
