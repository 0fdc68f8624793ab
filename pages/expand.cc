// The expand operation and the tree page it answers with.
#include "pages/expand.h"

#include <algorithm>
#include <cstdint>

#include "config/config.h"
#include "pages/sample_rows.h"
#include "pages/tree_builder.h"
#include "platform/budget.h"
#include "request/html.h"
#include "request/messages.h"
#include "store/file_index.h"
#include "store/nav_database.h"

namespace {

// The pieces of the page are appended to it in place: the page of a level of thousands of
// nodes is megabytes, and a temporary text for every piece of every row cost more than the
// rows' reads.
void appendNumber(SharedString& page, int32_t n) { page += decimalText(n); }

void appendAnchor(SharedString& page, int32_t record) {
  page += "<a name=\"";
  appendNumber(page, record);
  page += "\">";
}

// The most bytes of a request value, as escaped, that the page puts in at each of its
// placeholders, far more than a database or frame name needs: the file may hold a placeholder
// in every title.
constexpr int longestPlaceholderValue = 64;

bool isFileRow(RowKind kind) { return kind >= rowQcfFile && kind <= rowHFile; }

// The icon of a node row: an arrow link for a node with children, else a document icon.
void appendNodeIcon(SharedString& page, const TreeRow& row, const SharedString& expandText,
                    const SharedString& contractText) {
  const SharedString& images = imagePrefix;
  switch (row.kind) {
    case rowCollapsed:
    case rowExpanded:
      page += "<a href=\"../";
      page += NavTree::climbPrefix;
      appendNumber(page, row.targetRecord);
      page += "/0#";
      appendNumber(page, row.targetRecord);
      page += "\"><img border=0 width=14 height=14 src=\"";
      page += images;
      if (row.kind == rowCollapsed) {
        page += "/ngcacrar.gif\" alt=\"";
        page += expandText;
      } else {
        page += "/ngcdwnar.gif\" alt=\"";
        page += contractText;
      }
      page += "\"></a>";
      return;
    case rowCurrent:
      page += "<a name=\"current\"><img border=0 width=14 height=14 src=\"";
      page += images;
      page += "/ngseldoc.gif\">";
      return;
    default:
      page += "<img border=0 width=14 height=14 src=\"";
      page += images;
      page += "/ngdoc.gif\">";
      return;
  }
}

// The icon of a sample file row, with its kind's legend as the alt text.
void appendFileIcon(SharedString& page, const TreeRow& row) {
  struct FileIcon {
    const SharedString* legend;
    const char* size;
    const char* image;
  };
  static const FileIcon icons[] = {
      {&qcfLegend, "\" width=31 height=12 src=\"", "/ngqcf.gif\">"},
      {&exeDllLegend, "\" width=57 height=16 src=\"", "/ngexedll.gif\">"},
      {&cppLegend, "\" width=36 height=12 src=\"", "/ngcpp.gif\">"},
      {&hppLegend, "\" width=36 height=12  src=\"", "/nghpp.gif\">"},
      {&hLegend, "\"   width=21 height=12 src=\"", "/ngh.gif\">"},
  };
  const FileIcon& icon = icons[row.kind - rowQcfFile];
  page += "<img border=0 alt=\"";
  page += *icon.legend;
  page += icon.size;
  page += imagePrefix;
  page += icon.image;
}

}  // namespace

namespace NavTree {

SharedString writeHtml() {
  SharedString expandText = messageText(36, "Expand");
  SharedString contractText = messageText(37, "Contract");
  SharedString page = "<body bgcolor=\"#FFFFFF\">";
  // Room for the whole page at once: growing a page of megabytes step by step copies it into
  // fresh memory at every step. A row's fixed markup is under 256 bytes besides its label.
  size_t room = 512;  // also room for the header lines that the response puts in front
  for (int32_t n = 0; n < treeRowCount; ++n) {
    const TreeRow& row = treeRows[static_cast<size_t>(n)];
    room += 256 + NavTree::climbPrefix.str().size() + imagePrefix.str().size() +
            row.html.str().size() + 16 * static_cast<size_t>(std::max(row.depth, 0));
  }
  // No more than the response may hold: a page that would pass it is dropped as it grows.
  page.raw().reserve(std::min<uint64_t>(room, responseBudget()));
  if (treeRowCount > 0) appendAnchor(page, treeRows[0].record);
  if (treeRowCount > 1) appendAnchor(page, treeRows[1].record);
  page += "<table border=0 cellspacing=0 cellpadding=0>";
  for (int32_t n = 0; n < treeRowCount; ++n) {
    const TreeRow& row = treeRows[static_cast<size_t>(n)];
    page += "<tr valign=top>";
    for (int32_t level = 1; level < row.depth; ++level) page += "<td>&nbsp;</td>";
    int32_t span = deepestRowDepth - row.depth + 1;
    bool file = isFileRow(row.kind);
    // A file row's icon and label share one cell that spans the label's columns as well.
    if (!file || span < 1) {
      page += "<td>";
    } else {
      page += "<td colspan=";
      appendNumber(page, span + 1);
      page += ">";
    }
    if (n + 2 < treeRowCount) appendAnchor(page, treeRows[static_cast<size_t>(n + 2)].record);
    if (file) {
      appendFileIcon(page, row);
    } else {
      appendNodeIcon(page, row, expandText, contractText);
      if (span < 2) {
        page += "\n   <td>";
      } else {
        page += "\n   <td colspan=";
        appendNumber(page, span);
        page += ">";
      }
    }
    page += "<font face=\"Arial,Helvetica\" size=\"2\">";
    page += row.html;
    page += "</font></td></tr>\n";
    checkPageSize(uint64_t(page.length()));
  }
  page += "\n      <tr><td colspan=";
  appendNumber(page, deepestRowDepth);
  page += "></td><td><table cellspacing=0 cellpadding=0 width=";
  appendNumber(page, 150 - 5 * deepestRowDepth);
  page += "><tr><td></td></tr></table>";
  page += "</table></body>";
  releaseRows();
  return page;
}

}  // namespace NavTree

void handleExpand(Request& request) {
  NavTree::setClimbPrefix(request.file);
  const bool databaseNamed = !request.database.empty();
  if (request.database.empty()) {
    request.database = globalConfig.docRoot + globalConfig.navName;
    request.database.replace(".nav", "");
  }
  if (request.database.empty()) {
    request.target = "content";
    request.setMessage(6);
    return;
  }
  request.target = "nav";
  request.frameParam = request.param("frame");
  int32_t nodeNumber = leadingDecimal32(request.node);

  const SharedString navPath = globalConfig.docRoot + globalConfig.navName;
  NavNode root = NavDatabase::open(navPath, request.databaseSlot);
  if (request.opWord.startsWith("ExpandH")) NavTree::currentRecord = nodeNumber;
  if (nodeNumber == 0) {
    if (request.node == "root")
      nodeNumber = root.findByTitle(request.file, 1);
    else if (request.node == "fileroot")
      nodeNumber = -1;
  }
  if (nodeNumber < 0) {
    // The index lookup opens the database in a slot of its own; ours is opened again after.
    NavDatabase::close();
    NavNodeList found =
        NavDatabase::findByFile(request.file, navPath, globalConfig.docRoot + globalConfig.tchName);
    if (found) nodeNumber = found[0]->record;
    root = NavDatabase::open(navPath, request.databaseSlot);
  }

  NavNode node = root;
  if (nodeNumber != 0) node = NavNode(nodeNumber, request.databaseSlot);
  node.load();
  NavTree::build(node);
  request.body = NavTree::writeHtml();

  // The default database name is the server's own; names from the request are cut.
  SharedString database = databaseNamed ? escapeHtmlHead(request.database, longestPlaceholderValue)
                                        : escapeHtml(request.database);
  request.body.replace("%Database%", database.view());
  SharedString frame = escapeHtmlHead(request.frameParam, longestPlaceholderValue);
  request.body.replace("op=Expand+", ("op=Expand+frame=" + frame + "+").view());
  NavDatabase::close();

  if (request.opWord.startsWith("ExpandHBan") && request.opWord.length() > 10) {
    SharedString refresh = "<meta http-equiv=\"Refresh\" content=\"1;URL=" + NavTree::climbPrefix +
                           "../../ExtractBan/0/hg" + escapeHtml(request.opWord.tail(11)) +
                           "ban.htm\">";
    int body = request.body.find("<body");
    if (body)
      request.body.insertAt(body, refresh.view());
    else
      request.body = "<html><head>" + refresh + "</head><body>" + request.body;
  }
}
