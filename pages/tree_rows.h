// The rows of the navigation tree page and the values shared while one tree is made.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/shared_string.h"

// What a row shows: which icon, and whether it has an arrow link.
enum RowKind : uint8_t {
  rowCollapsed = 0,   // a node with children, off the selected path
  rowExpanded = 1,    // a node with children, on the selected path
  rowDocument = 2,    // a node without children; a sample file of no listed kind
  rowCurrent = 3,     // a node without children that is the current document
  rowQcfFile = 4,     // a sample ".qcf" file
  rowExecutable = 5,  // a sample ".exe" or ".dll" file
  rowCppFile = 6,     // a sample ".cpp" file
  rowHppFile = 7,     // a sample ".hpp" file
  rowHFile = 8,       // a sample ".h" file
};

// One row of the tree page.
struct TreeRow {
  RowKind kind = rowCollapsed;
  int32_t record = 0;        // the row's node; names its anchor (0 in sample rows)
  int32_t targetRecord = 0;  // the record its arrow link selects (0 in sample rows)
  int32_t depth = 0;         // indentation, 1 at the first shown level
  SharedString html;         // the label cell's HTML
};

namespace NavTree {

// The table: rows 0 to treeRowCount - 1 in display order; no storage until a tree starts.
extern std::unique_ptr<TreeRow[]> treeRows;
extern int32_t treeRowCapacity;
extern int32_t treeRowCount;
// The largest depth of the tree being made, raised by the producers of rows.
extern int32_t deepestRowDepth;
// The record the tree marks as the current document; 0 marks nothing.
extern int32_t currentRecord;
// "../" once for every "/" in the request's file.
extern SharedString climbPrefix;

// Starts a tree: a fresh table of 256 rows, no row in use, deepestRowDepth 0.
void startRows();
// Appends a row after the last, growing the table first when it is full.
void addRow(RowKind kind, int32_t record, int32_t targetRecord, int32_t depth, SharedString html);
// A table of `newCapacity` rows whose first `oldCapacity` rows are the given ones, moved;
// the given table itself when the new capacity is not greater.
std::unique_ptr<TreeRow[]> growRows(std::unique_ptr<TreeRow[]> rows, int32_t oldCapacity,
                                    int32_t newCapacity);
// Destroys every row and releases the table; treeRowCount becomes 0.
void releaseRows();
// Puts the text in front of the label of row max(treeRowCount - 3, 1) when it is in use.
void prependToRow(const SharedString& text);

}  // namespace NavTree

// The decimal text of a number: no leading zeros, "-" in front of a negative one.
SharedString decimalText(int32_t n);
