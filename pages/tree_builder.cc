// The navigation tree builder: walks the database outward from the selected node.
#include "pages/tree_builder.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "pages/sample_rows.h"
#include "request/request.h"

namespace NavTree {

int32_t readmeRecord = -1;

namespace {

// A set of record numbers, one bit each. A record past the end of the file is never held: it
// loads no node, so a walk that reaches it ends there by itself.
class RecordSet {
 public:
  explicit RecordSet(int32_t records = 0) { reset(records); }
  void reset(int32_t records) {
    bits_.assign(static_cast<size_t>(std::max(records, 0)) + 1, false);
  }
  // Adds the record; false when it was there already.
  bool insert(int32_t record) {
    if (record < 0 || static_cast<size_t>(record) >= bits_.size()) return true;
    if (bits_[static_cast<size_t>(record)]) return false;
    bits_[static_cast<size_t>(record)] = true;
    return true;
  }

 private:
  std::vector<bool> bits_;
};

// The records that the walks of the tree being built have reached: the selected node, its
// ancestors and every sibling or child walked. A walk ends at a record already reached, which
// in a sound database never happens and in a damaged one is a loop or a crossed link: so each
// record gets one row, and all walks of one tree together load each record a bounded number
// of times.
RecordSet walkedRecords;
// The first children that sample folders on the path showed. They are kept apart, since a
// folder's first child shows after the folder and again in its own place on the path.
RecordSet folderChildren;

// Notes a record as reached; false when it had been reached already.
bool firstVisit(int32_t record) { return walkedRecords.insert(record); }

void startTree(int32_t slot) {
  startRows();
  walkedRecords.reset(NavDatabase::recordCount(slot));
  folderChildren.reset(NavDatabase::recordCount(slot));
}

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

void setClimbPrefix(const SharedString& path) { climbPrefix += climbLevels(path.count('/')); }

void build(NavNode& node) {
  startTree(node.slot);
  firstVisit(node.record);
  emitAncestors(node);
  emitPriorSiblings(node);
  emitPathNode(node);
  if (node.file.at(1) != '~') emitChildren(node);
  emitFollowingSiblings(node);
  emitAncestorsFollowingSiblings(node);
}

void buildForParent(NavNode& node) {
  startTree(node.slot);
  if (node.parent) {
    NavNode parent = loadNode(node.parent, node.slot);
    build(parent);
  } else {
    firstVisit(node.record);
    emitPriorSiblings(node);
    emitCollapsedNode(node);
    emitFollowingSiblings(node);
  }
}

void emitAncestors(const NavNode& node) {
  // Climbs while the node climbed from lies at the first shown level or deeper; the highest
  // ancestor comes out first, each after its prior siblings (the last one reached without
  // them). Every ancestor is noted before any sibling walk, so no walk shows one as a sibling.
  struct Ancestor {
    NavNode node;
    bool withPriorSiblings;
  };
  std::vector<Ancestor> ancestors;
  int32_t parent = node.parent;
  int32_t level = node.level;
  while (parent && firstVisit(parent)) {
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
  // Held in blocks that never move, so a level of thousands of siblings is collected without
  // copying the nodes collected so far.
  std::deque<NavNode> siblings;
  for (int32_t link = node.prior; link && firstVisit(link); link = siblings.back().prior)
    siblings.push_back(loadNode(link, node.slot));
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) emitCollapsedNode(*it);
}

void emitPathNode(NavNode& node) {
  // A sample folder shows its first child as a path row, and that child may be a folder too:
  // the folders are held until the rows of their children are made, then listed innermost
  // first. A first child that a folder has shown already is not shown again; its folder is
  // still listed.
  struct Folder {
    NavNode* folder;
    std::unique_ptr<NavNode> child;
    bool childLoaded;
  };
  std::vector<Folder> folders;
  NavNode* current = &node;
  while (emitPathRow(*current) && current->file.at(1) == '~') {
    auto child = std::make_unique<NavNode>(current->child, current->slot);
    bool loaded = child->load() == 1;
    folders.push_back({current, std::move(child), loaded});
    if (!loaded || !folderChildren.insert(folders.back().child->record)) break;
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
  if (!node.child || !firstVisit(node.child)) return;
  NavNode child = loadNode(node.child, node.slot);
  emitCollapsedNode(child);
  emitFollowingSiblings(child);
}

void emitFollowingSiblings(const NavNode& node) {
  if (node.level < NavDatabase::firstShownLevel) return;
  for (int32_t link = node.next; link && firstVisit(link);) {
    NavNode sibling = loadNode(link, node.slot);
    emitCollapsedNode(sibling);
    link = sibling.next;
  }
}

void emitAncestorsFollowingSiblings(const NavNode& node) {
  // The same climb as emitAncestors, which has noted these records already: this one keeps
  // its own, to end where that one ended.
  RecordSet climbed(NavDatabase::recordCount(node.slot));
  climbed.insert(node.record);
  NavNode from = node;
  while (from.level >= NavDatabase::firstShownLevel && from.parent && climbed.insert(from.parent)) {
    NavNode parent = loadNode(from.parent, node.slot);
    emitFollowingSiblings(parent);
    from = std::move(parent);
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
