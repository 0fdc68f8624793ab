// The row table of the navigation tree and its growth.
#include "pages/tree_rows.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

namespace NavTree {

std::unique_ptr<TreeRow[]> treeRows;
int32_t treeRowCapacity = 0;
int32_t treeRowCount = 0;
int32_t deepestRowDepth = 0;
int32_t currentRecord = 0;
SharedString climbPrefix;

// Replaces any earlier table outright, so the rows of a previous tree are dropped, not kept.
void startRows() {
  treeRows = std::make_unique<TreeRow[]>(256);
  treeRowCapacity = 256;
  treeRowCount = 0;
  deepestRowDepth = 0;
}

std::unique_ptr<TreeRow[]> growRows(std::unique_ptr<TreeRow[]> rows, int32_t oldCapacity,
                                    int32_t newCapacity) {
  if (newCapacity <= oldCapacity) return rows;
  auto grown = std::make_unique<TreeRow[]>(static_cast<size_t>(newCapacity));
  // Only the first oldCapacity rows are moved; the rows after them keep their default values until
  // addRow fills them.
  std::move(rows.get(), rows.get() + oldCapacity, grown.get());
  return grown;
}

void addRow(RowKind kind, int32_t record, int32_t targetRecord, int32_t depth, SharedString html) {
  // A table released by releaseRows, or never started, is started here on the first row.
  if (!treeRows) startRows();
  if (treeRowCount >= treeRowCapacity) {
    // Grows by a fifth, but by at least 256 rows: 256 becomes 512, and 1280 becomes 1536, since
    // its fifth of 256 is not above 256. At 1536 the fifth is 307, giving 1843.
    int32_t fifth = treeRowCapacity / 5;
    int32_t newCapacity = treeRowCapacity + (fifth > 256 ? fifth : 256);
    treeRows = growRows(std::move(treeRows), treeRowCapacity, newCapacity);
    treeRowCapacity = newCapacity;
  }
  TreeRow& row = treeRows[static_cast<size_t>(treeRowCount)];
  row.kind = kind;
  row.record = record;
  row.targetRecord = targetRecord;
  row.depth = depth;
  row.html = std::move(html);
  ++treeRowCount;
}

void releaseRows() {
  treeRows.reset();
  treeRowCapacity = 0;
  treeRowCount = 0;
}

void prependToRow(const SharedString& text) {
  // Row 0 never takes the text. With 5 rows the text goes to row 2; with 1 row the index is 1,
  // which is not in use, so nothing changes.
  int32_t index = std::max(treeRowCount - 3, 1);
  if (index < treeRowCount) {
    SharedString& html = treeRows[static_cast<size_t>(index)].html;
    html = text + html;
  }
}

}  // namespace NavTree

SharedString decimalText(int32_t n) {
  char digits[12];
  // Twelve bytes hold the longest value, "-2147483648" with its 11 bytes. No terminating zero is
  // written, so the length comes from the end pointer.
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return SharedString(digits, static_cast<size_t>(end - digits));
}
