// The directory listing and the sample folder's rows of the tree page.
#include "samples/sample_listing.h"

#include <algorithm>
#include <vector>

#include "config/config.h"
#include "pages/tree_rows.h"
#include "platform/directory.h"
#include "request/front.h"
#include "request/request.h"
#include "store/nav_database.h"

SharedString qcfLegend;
SharedString cppLegend;
SharedString hppLegend;
SharedString hLegend;
SharedString exeDllLegend;

// The extensions that have a row kind of their own, and those kinds by the 1-based position
// of the extension in the list (0: any other extension, or none).
const SharedString listedExtensions = ".qcf .cpp .hpp .h .exe .dll";
const RowKind extensionRowKinds[7] = {rowDocument, rowQcfFile,    rowCppFile,   rowHppFile,
                                      rowHFile,    rowExecutable, rowExecutable};

StringVector listDirectory(const SharedString& directory, const SharedString& pattern,
                           int withSubdirectories, int namesOnly) {
  StringVector names;
  if (changeDirectory(directory) != 0) return names;
  std::vector<DirectoryEntry> entries;
  listEntries(".", pattern, entries);
  for (const DirectoryEntry& entry : entries)
    if (!entry.isDirectory) names.add(namesOnly ? entry.name : directory + "\\" + entry.name);
  if (withSubdirectories == 1) {
    listEntries(".", "*.*", entries);
    for (const DirectoryEntry& entry : entries) {
      if (!entry.isDirectory || entry.name.startsWith("_") || entry.name.startsWith(".")) continue;
      names.add((namesOnly ? entry.name : directory + "\\" + entry.name) + "\n");
    }
  }
  return names;
}

namespace {

// The sort key of a file name: the text after its first ".", or the whole name without one.
SharedString extensionKey(const SharedString& name) {
  int dot = name.find('.');
  return dot ? name.tail(dot + 1) : name;
}

}  // namespace

int compareByExtension(const SharedString& first, const SharedString& second) {
  SharedString a = extensionKey(first);
  SharedString b = extensionKey(second);
  if (a == b) return 0;
  a.lower();
  b.lower();
  int common = std::min(a.length(), b.length());
  for (int i = 1; i <= common; ++i) {
    int x = static_cast<unsigned char>(a.at(i));
    int y = static_cast<unsigned char>(b.at(i));
    if (x != y) return x - y;
  }
  return a.length() - b.length();
}

namespace {

int extensionPosition(const SharedString& name) {
  int dot = name.findLast('.');
  SharedString extension = dot ? lowerCopy(name.tail(dot)) : SharedString();
  for (int word = 1; word <= listedExtensions.wordCount(); ++word)
    if (listedExtensions.word(word) == extension) return word;
  return 0;
}

}  // namespace

void listSampleDirectory(const NavNode& folder, int skipReadme) {
  SharedString linkPrefix = climbLevels(requestSlashCount() - 3);

  // A message page, thrown away, opens the catalog that the legends come from.
  Request scratch;
  scratch.setMessage(0);
  qcfLegend = messageText(30, ".qcf Configuration File");
  cppLegend = messageText(31, ".cpp Source File");
  hppLegend = messageText(32, ".hpp Header File");
  hLegend = messageText(34, ".h Header File");
  exeDllLegend = messageText(35, ".exe/.dll Executable File");

  SharedString folderPart = folder.file.tail(2);
  SharedString directory = globalConfig.samplesDir + folderPart;

  // The listing enters the directory; the working directory is put back at the end. When it
  // cannot be read there is nothing to put back.
  SharedString saved;
  bool haveSaved = getWorkingDirectory(saved);
  bool missing = changeDirectory(directory) != 0;
  if (haveSaved) changeDirectory(saved);

  int32_t depth = folder.level - NavDatabase::firstShownLevel + 2;
  if (depth > NavTree::deepestRowDepth) NavTree::deepestRowDepth = depth;

  if (missing) {
    NavTree::addRow(extensionRowKinds[0], 0, 0, depth, messageText(20, "Directory not found"));
  } else {
    StringVector names = listDirectory(directory, "*.*", 0, 1);
    std::sort(names.begin(), names.end(), [](const SharedString& a, const SharedString& b) {
      return compareByExtension(a, b) < 0;
    });
    for (const SharedString& name : names) {
      if (skipReadme == 1 && lowerCopy(name).contains("readme.htm")) continue;
      SharedString label = "<a target=\"content\" href=\"" + linkPrefix + "Show/" +
                           decimalText(folder.record) + "/" + name + "$" + folderPart + "\">" +
                           name + "</a>";
      NavTree::addRow(extensionRowKinds[extensionPosition(name)], 0, 0, depth, label);
    }
  }
  if (haveSaved) changeDirectory(saved);
}
