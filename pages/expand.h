// The expand operation: the navigation tree page of a selected node.
#pragma once

#include "pages/tree_rows.h"
#include "platform/shared_string.h"
#include "request/request.h"

// Answers an op word beginning with "expand": opens the navigation database, picks the node
// by record number, by title ("root") or through the index ("fileroot", a negative number),
// and leaves the tree page in the body for the frame "nav"; message 6 in the frame "content"
// when there is no database name.
void handleExpand(Request& request);

namespace NavTree {

// The tree page made from the rows of the current table, which it releases.
SharedString writeHtml();

}  // namespace NavTree
