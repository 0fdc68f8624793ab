// The "extract" operation: reading the page, the hand-overs, and the decisions about frames,
// banner and synchronisation that the referring page and the two information types make.
#include "pages/extract.h"

#include <string>
#include <string_view>

#include "config/config.h"
#include "pages/reframe.h"
#include "pages/rewrite.h"
#include "pages/show_image.h"
#include "request/request.h"
#include "samples/project_file.h"
#include "store/file_index.h"
#include "store/insert_buffer.h"
#include "store/nav_database.h"
#include "store/zip_reader.h"

namespace {

struct TypeMarker {
  const char* text;
  char letter;
};

// Tested in this order; the trailing blank makes a marker match a directory, not a last word.
const TypeMarker typeMarkers[] = {
    {"tasks ", 't'},     {"xmp ", 't'},      {"concepts ", 'c'}, {"ref ", 'r'},
    {"reference ", 'r'}, {"ui ", 'u'},       {"guide ", 'b'},    {"gde ", 'b'},
    {"samples", 's'},    {"tutorial ", 'g'}, {"glossary ", 'o'},
};

// The page text as a NUL-terminated text: searches stop at its first NUL byte.
std::string_view pageText(const InsertBuffer& page) {
  return page.text ? std::string_view(page.text.get()) : std::string_view();
}

bool isImageName(const SharedString& lowerName) {
  if (lowerName.contains(".htm")) return false;
  for (const char* extension : {".gif", ".jpg", ".jpeg", ".xbm"})
    if (lowerName.contains(extension)) return true;
  return false;
}

// Whether the page text holds a frameset, in one of the two spellings looked for.
bool holdsFrameset(std::string_view text) {
  return text.find("<frameset") != std::string_view::npos ||
         text.find("<FRAMESET") != std::string_view::npos;
}

// A page that the browser loads as the window's own document (a link opened in a tab of its
// own, an address typed) is read as reached from outside, whatever page it was opened from:
// its answer must be one that fills the window. A frameset, and the forms shown outside the
// frames, whose base reference comes from the referring page, keep it.
bool refererCountsAsNone(const Request& request, bool isFrameset) {
  return request.fetchDest == "document" && !isFrameset && !request.opWord.contains("ExtractN") &&
         !request.opWord.contains("ExtractS");
}

// Reads what the request's referring page tells: its file when it is an extract of this
// program, or the flags a tree page or a search page clears.
void inspectReferer(const Request& request, ExtractState& state, bool isFrameset) {
  if (refererCountsAsNone(request, isFrameset)) return;
  state.refererUrl = request.referer;
  if (state.refererUrl.empty()) return;

  const SharedString& programFile = globalConfig.programFile;
  int p = state.refererUrl.find(programFile.view());
  if (p != 0) {
    Request referer = Request::parse(state.refererUrl.tail(p + programFile.length()), "");
    if (referer.opWord.contains("Extract")) {
      state.refererFile = lowerCopy(referer.file);
    } else if (referer.opWord.startsWith("Expand")) {
      // Reached from the navigation tree: the page stays in the frames it was asked into.
      state.bannerWanted = 0;
      state.reframeWanted = 0;
    }
  } else if (state.notMsieMode == 0 && state.refererUrl.contains("srch.exe")) {
    state.syncWanted = 0;
    state.bannerWanted = 0;
    state.reframeWanted = 0;
  }
}

void pathToWords(SharedString& path) {
  path.translate('\\', '/');
  path.translate('/', ' ');
}

}  // namespace

void decideReframe(ExtractState& state) {
  if (state.reframeWanted) {
    if (isTypedLetter(state.refererType)) {
      if (state.refererType == state.pageType) state.bannerWanted = 0;
      state.reframeWanted = 0;
    } else if (state.refererType == 'o') {
      if (state.pageWords.wordCount() == 1) {
        state.reframeWanted = 0;
        state.syncWanted = 0;
        state.bannerWanted = 0;
      }
    }
  }
  if (state.reframeWanted && !isTypedLetter(state.pageType)) {
    state.reframeWanted = 0;
    state.bannerWanted = 0;
    state.syncWanted = 0;
  }
}

namespace {

// The node word becomes the record of the page's first node in the tree, when it has one.
void lookUpNode(Request& request) {
  SharedString navPath = globalConfig.docRoot + globalConfig.navName;
  SharedString tchPath = globalConfig.docRoot + globalConfig.tchName;
  NavNodeList nodes = NavDatabase::findByFile(request.file, navPath, tchPath);
  if (nodes && nodes[0]) request.node = std::to_string(nodes[0]->record);
}

}  // namespace

void applyOpWordVariants(Request& request, ExtractState& state) {
  if (request.opWord.contains("ExtractN")) {
    if (!state.isFrameset) state.noFrameMode = 1;
    state.bannerWanted = 0;
    state.reframeWanted = 0;
    if (state.notMsieMode == 1) state.syncWanted = 0;
  }
  if (state.notMsieMode == 1 && request.opWord.contains("ExtractS")) {
    state.reframeWanted = 0;
    state.notMsieMode = 0;
    if (!state.isFrameset) {
      state.noFrameMode = 1;
      request.backslashCount = 0;
    }
  }
}

bool isTypedLetter(char letter) {
  return letter != '\0' && SharedString("bcgrst").contains(letter);
}

char infoTypeOf(SharedString& path) {
  path.lower();
  path.translate('/', ' ');
  path.translate('\\', ' ');
  for (const TypeMarker& marker : typeMarkers)
    if (path.contains(marker.text)) return marker.letter;
  int words = path.wordCount();
  char first = words ? path.word(words).at(1) : ' ';
  switch (first) {
    case 'c': return 'c';
    case 'r': return 'r';
    case 's': return 's';
    case 't':
    case 'x': return 't';
    case 'u': return 'u';
    default: return 'o';
  }
}

void handleExtract(Request& request) {
  ExtractState state;
  SharedString archivePath = globalConfig.docRoot + globalConfig.zipName;

  // The reader lower-cases the request's file in place; every later step sees that name.
  InsertBuffer page = zipMemberToBuffer(archivePath, request.file);
  if (page.length < 2) {
    int b = request.file.find("m=");
    if (b != 0) {
      state.anchorParam = request.file.tail(b + 2);
      request.file = b > 2 ? request.file.head(b - 2) : SharedString();
      page = zipMemberToBuffer(archivePath, request.file);
    }
  }
  if (page.length < 2) {
    if (request.file.contains(".qcf;")) {
      handleProjectFile(request);
      return;
    }
    char code = page.length > 0 && page.text ? page.text[0] : '\0';
    if (code == '1')
      request.setMessageWithDefault(3, "File or database name was null, %1", archivePath);
    else if (code == '2')
      request.setMessageWithDefault(2, "Database %1 could not be opened", archivePath);
    else
      request.setMessageWithDefault(15, "File %1 not in zip file %2", request.file, archivePath);
    return;
  }

  state.notMsieMode = globalConfig.notMsie;
  state.pageWords = lowerCopy(request.file);
  if (isImageName(state.pageWords)) {
    handleShowImage(request);
    return;
  }

  std::string_view text = pageText(page);
  const bool frameset = holdsFrameset(text);
  inspectReferer(request, state, frameset);

  pathToWords(state.refererFile);
  pathToWords(state.pageWords);
  SharedString refererCopy = state.refererFile;
  state.refererType = infoTypeOf(refererCopy);
  SharedString pageCopy = state.pageWords;
  state.pageType = infoTypeOf(pageCopy);
  if (state.refererFile.contains("hgref2cc")) state.refererType = 'r';
  if (state.pageType == 'g' && state.pageWords == "tutorial g1main.htm") state.pageType = 'o';

  if (frameset) {
    state.isFrameset = 1;
    if (state.pageWords.wordCount() >= 2) {
      state.bannerWanted = 0;
      state.syncWanted = 0;
      state.reframeWanted = 0;
      rewriteFrameSources(page, request, state);
    }
  }

  decideReframe(state);

  if (state.refererFile != state.pageWords) lookUpNode(request);

  applyOpWordVariants(request, state);

  if (state.reframeWanted && state.pageType != 'o') {
    handleReframe(request, state.pageType);
    return;
  }
  writeExtractedPage(page, request, state);
}
