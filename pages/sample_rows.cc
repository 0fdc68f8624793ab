// The rows of the tree page that list a sample folder's files.
#include "pages/sample_rows.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "config/config.h"
#include "pages/tree_rows.h"
#include "platform/directory.h"
#include "request/html.h"
#include "request/messages.h"
#include "request/path_part.h"
#include "request/request.h"
#include "samples/sample_listing.h"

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

namespace {

int extensionPosition(const SharedString& name) {
  int dot = name.findLast('.');
  SharedString extension = dot ? lowerCopy(name.tail(dot)) : SharedString();
  for (int word = 1; word <= listedExtensions.wordCount(); ++word)
    if (listedExtensions.word(word) == extension) return word;
  return 0;
}

// A name from the disk as a part of a link address: every byte but letters, digits and
// "/ \ . _ - ~" is written as "%25" and its two hex digits. The browser leaves such a part as it
// stands ("#" and "?" would end the path), the web server decodes "%25" to "%", and the
// program's own decoding gives the byte back ("+", "&" and "%41" of a name included). The
// result holds nothing that HTML would need escaped.
SharedString linkPart(const SharedString& name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string part;
  for (char c : name.view()) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || isDigitChar(c) || std::string_view("/\\._-~").find(c) != std::string_view::npos) {
      part += c;
    } else {
      part += "%25";
      part += hex[byte >> 4];
      part += hex[byte & 15];
    }
  }
  return SharedString(std::move(part));
}

}  // namespace

void listSampleDirectory(const NavNode& folder, int skipReadme) {
  SharedString linkPrefix = climbLevels(requestSlashCount() - 3);

  openMessageCatalog();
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
  bool haveSaved = getWorkingDirectory(saved) == SystemResult::ok;
  bool missing = changeDirectory(directory) != SystemResult::ok;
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
      // A file name is text of the file system, as is the folder part of the link.
      SharedString text = escapeHtml(name);
      // The viewer takes the first "$" of its path for the end of the name, and a name that
      // could not be joined to its folder as one entry of it would name another file: such a
      // name is listed as text.
      SharedString label = name.contains('$') || !isConfinedName(name)
                               ? text
                               : "<a target=\"content\" href=\"" + linkPrefix + "Show/" +
                                     decimalText(folder.record) + "/" + linkPart(name) + "$" +
                                     linkPart(folderPart) + "\">" + text + "</a>";
      NavTree::addRow(extensionRowKinds[extensionPosition(name)], 0, 0, depth, label);
    }
  }
  if (haveSaved) changeDirectory(saved);
}
