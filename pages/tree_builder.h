// The navigation tree builder: the rows of a selected node's expanded path.
#pragma once

#include <cstdint>

#include "pages/tree_rows.h"
#include "platform/shared_string.h"
#include "store/nav_database.h"

namespace NavTree {

// The readme page of a sample folder already shown as a row; no path row is made for it
// again. -1 when the run starts.
extern int32_t readmeRecord;

// Starts a new row table and fills it with the rows of the loaded node's expanded path: its
// ancestors among their prior siblings, its prior siblings, itself, its children, its
// following siblings and its ancestors' following siblings. May change the node's file field.
void build(NavNode& node);
// Appends "../" to climbPrefix once for every "/" in the path.
void setClimbPrefix(const SharedString& path);
// Starts a new row table; builds the node's parent when it has one, else shows the node's
// siblings with the node itself collapsed.
void buildForParent(NavNode& node);

// The walks of the builder, each from one node.
void emitAncestors(const NavNode& node);
void emitPriorSiblings(const NavNode& node);
void emitPathNode(NavNode& node);
void emitChildren(const NavNode& node);
void emitFollowingSiblings(const NavNode& node);
void emitAncestorsFollowingSiblings(const NavNode& node);
void emitCollapsedNode(NavNode& node);

}  // namespace NavTree
