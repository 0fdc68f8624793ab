// The navigation tree builder: walks the database outward from the selected node.
#include "pages/tree_builder.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "pages/sample_rows.h"

namespace NavTree {

int32_t readmeRecord = -1;

namespace {

// The walks follow the database's links; a chain followed for more links than the file holds
// records is a loop in a damaged file and ends there.
int32_t walkLimit(const NavNode& node) { return NavDatabase::recordCount(node.slot); }

NavNode loadNode(int32_t record, int32_t slot) {
  NavNode node(record, slot);
  node.load();
  return node;
}

int32_t depthOf(const NavNode& node) { return node.level - NavDatabase::firstShownLevel + 1; }

RowKind leafKind(const NavNode& node) {
  return node.record == currentRecord ? rowCurrent : rowDocument;
}

SharedString link(const char* opening, const SharedString& path, const SharedString& title) {
  SharedString text;
  text.raw().reserve(std::char_traits<char>::length(opening) + climbPrefix.str().size() +
                     path.str().size() + title.str().size() + 6);
  text += opening;
  text += climbPrefix;
  text += path;
  text += "\">";
  text += title;
  text += "</a>";
  return text;
}

// The label of a node's row: its title, bare or as a link chosen by the file field. Some
// fields are rewritten in the node itself, which the later tests on the node see.
SharedString labelOf(NavNode& node) {
  static const char contentOpening[] = "<a target=\"content\" href=\"../../";
  static const char topOpening[] = "<a target=\"_top\" href=\"../../";
  static const char plainOpening[] = "<a href=\"../../";
  SharedString title = node.title;
  escapeDisallowedTags(title);
  SharedString& file = node.file;
  if (file == "nofile") return title;
  if (file.contains(';') && file.contains(".qcf")) {
    file.translate(';', '$');
    return link(contentOpening, "QCF/" + decimalText(node.record) + "/" + file, title);
  }
  if (file.empty()) file = " ";
  switch (file.at(1)) {
    case '!': return link(topOpening, "Extract/-1/" + file.tail(2), title);
    case '@': return link(plainOpening, "Extract/-1/" + file.tail(2), title);
    case '$':
    case '`':
    case '~': return title;
    case '^': file = file.tail(2); break;
    default: break;
  }
  return link(contentOpening, "Extract/" + decimalText(node.record) + "/" + file, title);
}

void raiseDeepest(int32_t depth) {
  if (depth > deepestRowDepth) deepestRowDepth = depth;
}

// The row of a node on the selected path; false when the node gets none.
bool emitPathRow(NavNode& node) {
  const int32_t firstShown = NavDatabase::firstShownLevel;
  if (node.level < firstShown || node.record == NavDatabase::hiddenRecord ||
      node.record == readmeRecord)
    return false;
  if (node.title == "notitle" && node.file.at(1) != '~') return false;
  SharedString label = labelOf(node);
  int32_t depth = depthOf(node);
  raiseDeepest(depth);
  addRow(node.child ? rowExpanded : leafKind(node), node.record, node.parent, depth,
         std::move(label));
  return true;
}

}  // namespace

void setClimbPrefix(const SharedString& path) {
  climbPrefix += repeated("../", path.count('/'));
}

void build(NavNode& node) {
  startRows();
  emitAncestors(node);
  emitPriorSiblings(node);
  emitPathNode(node);
  if (node.file.at(1) != '~') emitChildren(node);
  emitFollowingSiblings(node);
  emitAncestorsFollowingSiblings(node);
}

void buildForParent(NavNode& node) {
  startRows();
  if (node.parent) {
    NavNode parent = loadNode(node.parent, node.slot);
    build(parent);
  } else {
    emitPriorSiblings(node);
    emitCollapsedNode(node);
    emitFollowingSiblings(node);
  }
}

void emitAncestors(const NavNode& node) {
  // Climbs while the node climbed from lies at the first shown level or deeper; the highest
  // ancestor comes out first, each after its prior siblings (the last one reached without
  // them).
  struct Ancestor {
    NavNode node;
    bool withPriorSiblings;
  };
  std::vector<Ancestor> ancestors;
  const int32_t limit = walkLimit(node);
  int32_t parent = node.parent;
  int32_t level = node.level;
  while (parent && static_cast<int32_t>(ancestors.size()) < limit) {
    bool climbOn = level >= NavDatabase::firstShownLevel;
    ancestors.push_back({loadNode(parent, node.slot), climbOn});
    if (!climbOn) break;
    parent = ancestors.back().node.parent;
    level = ancestors.back().node.level;
  }
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    if (it->withPriorSiblings) emitPriorSiblings(it->node);
    emitPathNode(it->node);
  }
}

void emitPriorSiblings(const NavNode& node) {
  if (node.level < NavDatabase::firstShownLevel || !node.prior) return;
  // The database links them backwards from the node: collect first, emit in document order.
  // Held in blocks that never move: an array grown by a fixed step moved every node collected
  // so far at each step, which for a level of thousands of siblings outweighed the reads.
  std::deque<NavNode> siblings;
  const int32_t limit = walkLimit(node);
  int32_t link = node.prior;
  while (link && static_cast<int32_t>(siblings.size()) < limit) {
    siblings.push_back(loadNode(link, node.slot));
    link = siblings.back().prior;
  }
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) emitCollapsedNode(*it);
}

void emitPathNode(NavNode& node) {
  // A sample folder shows its first child as a path row, and that child may be a folder too:
  // the folders are held until the rows of their children are made, then listed innermost
  // first.
  struct Folder {
    NavNode* folder;
    std::unique_ptr<NavNode> child;
    bool childLoaded;
  };
  std::vector<Folder> folders;
  const int32_t limit = walkLimit(node);
  NavNode* current = &node;
  while (emitPathRow(*current) && current->file.at(1) == '~' &&
         static_cast<int32_t>(folders.size()) < limit) {
    auto child = std::make_unique<NavNode>(current->child, current->slot);
    bool loaded = child->load() == 1;
    folders.push_back({current, std::move(child), loaded});
    if (!loaded) break;
    current = folders.back().child.get();
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    int skipReadme = 0;
    if (it->childLoaded && lowerCopy(it->child->file).contains("readme.htm")) {
      readmeRecord = it->child->record;
      skipReadme = 1;
    }
    listSampleDirectory(*it->folder, skipReadme);
  }
}

void emitChildren(const NavNode& node) {
  if (!node.child) return;
  NavNode child = loadNode(node.child, node.slot);
  emitCollapsedNode(child);
  emitFollowingSiblings(child);
}

void emitFollowingSiblings(const NavNode& node) {
  if (node.level < NavDatabase::firstShownLevel || !node.next) return;
  const int32_t limit = walkLimit(node);
  int32_t link = node.next;
  for (int32_t walked = 0; link && walked < limit; ++walked) {
    NavNode sibling = loadNode(link, node.slot);
    emitCollapsedNode(sibling);
    link = sibling.next;
  }
}

void emitAncestorsFollowingSiblings(const NavNode& node) {
  const int32_t limit = walkLimit(node);
  NavNode from = node;
  for (int32_t walked = 0; walked < limit; ++walked) {
    if (from.level < NavDatabase::firstShownLevel || !from.parent) return;
    NavNode parent = loadNode(from.parent, node.slot);
    emitFollowingSiblings(parent);
    from = parent;
  }
}

void emitCollapsedNode(NavNode& node) {
  if (node.level < NavDatabase::firstShownLevel || node.record == NavDatabase::hiddenRecord ||
      node.title == "notitle")
    return;
  SharedString label = labelOf(node);
  int32_t depth = depthOf(node);
  raiseDeepest(depth);
  addRow(node.child ? rowCollapsed : leafKind(node), node.record, node.record, depth,
         std::move(label));
}

}  // namespace NavTree
