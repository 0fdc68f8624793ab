// The frameset page of an information type, rewritten so that its frames load the tree at the
// request's node, the requested page without frames, and the banner through "extract".
#include "pages/reframe.h"

#include "config/config.h"
#include "request/html.h"
#include "request/request.h"
#include "store/zip_reader.h"

namespace {

struct Frameset {
  char letter;
  const char* typeName;
  const char* member;
};

const Frameset framesets[] = {
    {'b', "Guide", "hgguide.htm"},   {'c', "Concepts", "hgcon.htm"}, {'g', "Tutorial", "hgtut.htm"},
    {'r', "Reference", "hgref.htm"}, {'s', "Samples", "hgsamp.htm"}, {'t', "Tasks", "hgproc.htm"},
};

struct PathType {
  const char* pattern;
  bool ignoreCase;
  char letter;
  const char* nodeName;
};

// Tested in this order on the request's file.
const PathType pathTypes[] = {
    {"tasks/", true, 't', "Tasks"},       {"ref/", true, 'r', "Reference"},
    {"concepts/", true, 'c', "Concepts"}, {"gde/", true, 'b', "Guides"},
    {"samples/", true, 's', "Samples"},   {"tutorial/", false, 'g', "Tutorial"},
};

const Frameset* framesetOf(char letter) {
  for (const Frameset& frameset : framesets)
    if (frameset.letter == letter) return &frameset;
  return nullptr;
}

// Takes the letter and, for an empty node, the node name from the first pattern the file holds.
void typeFromPath(Request& request, char& letter) {
  SharedString lowerFile = lowerCopy(request.file);
  for (const PathType& type : pathTypes) {
    bool found = request.file.contains(type.pattern) ||
                 (type.ignoreCase && lowerFile.contains(type.pattern));
    if (!found) continue;
    letter = type.letter;
    if (request.node.empty()) request.node = type.nodeName;
    return;
  }
}

// Puts the climb and the frameless extract in front of the frameset's first banner reference.
void rewriteBanner(SharedString& body, const SharedString& climb) {
  int k = body.find("ban.htm");
  if (k == 0) return;
  int q = body.head(k).findLast('"');
  SharedString reference = body.substr(q + 1, 12);
  int quote = reference.find('"');
  if (quote != 0) reference = reference.head(quote - 1);
  if (reference.empty()) return;
  int at = body.find(reference.view(), q);
  if (at == 0) return;
  body.replaceAt(at, reference.length(), (climb + "../../ExtractNF/0/" + reference).view());
}

}  // namespace

void handleReframe(Request& request, char letter) {
  int n = request.words.wordCount() - request.backslashCount;
  if (request.words.contains("m=")) --n;
  SharedString climb = climbLevels(n - 5);

  SharedString anchorValue = request.param("m");
  SharedString anchor = anchorValue.empty() ? SharedString() : "#" + escapeHtml(anchorValue);

  if (request.opWord != "Reframe" && request.opWord.contains("Reframe"))
    letter = request.opWord.at(8);
  if (letter == 'o') typeFromPath(request, letter);

  request.target = "_top";
  const Frameset* frameset = framesetOf(letter);
  bool framesetRead = false;
  SharedString typeName;
  if (frameset) {
    typeName = frameset->typeName;
    SharedString member = frameset->member;
    request.body = zipMemberToString(globalConfig.docRoot + globalConfig.zipName, member);
    if (request.body.length() == 1)
      request.setMessageWithDefault(7, "The required frameset file %1 could not be found",
                                    frameset->member);
    else
      framesetRead = true;
  } else {
    request.setMessageWithDefault(18, "Could not determine info type of %1", request.file);
  }
  SharedString& body = request.body;

  if (framesetRead) {
    SharedString node = escapeHtml(request.node);
    SharedString navigation = request.node == "0"
                                  ? climb + "Expand/root/" + typeName
                                  : climb + "ExpandH/" + node + "/" + node + "/0#current";
    body.replace(("Expand/root/" + typeName).view(), navigation.view());
  }

  SharedString mainFrame = climb + "../../ExtractNF/0/" + escapeHtml(request.file) + anchor;
  if (letter == 'g') body.replace("tutorial/g1main.htm", mainFrame.view());

  if (body.contains("hgmain.htm")) {
    body.replace("hgmain.htm", mainFrame.view());
  } else if (int at = body.find("hgmain"); at != 0) {
    // Past the end the body grows by a blank, and no reference ends in a blank.
    SharedString reference = "hgmain";
    reference += body[at + 6];
    reference += ".htm";
    body.replace(reference.view(), mainFrame.view());
  }

  rewriteBanner(body, climb);
}
