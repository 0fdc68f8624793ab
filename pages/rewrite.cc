// Rewriting an extracted page and writing the response: every addition is an insertion into
// the page's buffer at a position of the text as read.
#include "pages/rewrite.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "platform/console.h"
#include "request/html.h"
#include "request/request.h"
#include "store/insert_buffer.h"

namespace {

std::string_view pageText(const InsertBuffer& page) {
  return page.text ? std::string_view(page.text.get()) : std::string_view();
}

// Letters that follow "Ban" in the tree link of a page (browsers other than Internet Explorer).
const char* bannerLetters(char pageType) {
  switch (pageType) {
    case 't': return "p";
    case 'c': return "c";
    case 'r': return "r";
    case 'b': return "b";
    case 's': return "s";
    case 'g': return "gs";
    default: return "";
  }
}

// Letter that follows "Reframe" in the icon link (Internet Explorer).
const char* reframeLetter(char pageType) {
  switch (pageType) {
    case 't': return "t";
    case 'c': return "c";
    case 'r': return "r";
    case 'b': return "b";
    case 's': return "s";
    case 'g': return "g";
    default: return "";
  }
}

// The synchronisation text and its rules, or an empty text when the page has no node.
void makeSyncText(const InsertBuffer& page, const Request& request, ExtractState& state) {
  state.linkDepth = state.pageWords.wordCount() + 2 - request.backslashCount;
  if (!state.anchorParam.empty()) --state.linkDepth;
  state.hasNode = leadingDecimal32(request.node) > 0 ? 1 : 0;
  if (!state.hasNode) return;

  if (state.notMsieMode == 1) {
    state.bannerName = "ExpandH";
    if (state.bannerWanted == 1)
      state.bannerName += SharedString("Ban") + bannerLetters(state.pageType);
  } else {
    state.bannerName = SharedString("Reframe") + reframeLetter(state.pageType);
  }
  SharedString climb = climbLevels(state.linkDepth - 1);
  state.bannerName = climb + state.bannerName;

  SharedString node = escapeHtml(request.node);
  SharedString link = state.bannerName + "/" + node + "/" + escapeHtml(request.file) + "#" + node;

  if (state.notMsieMode == 1) {
    int seconds = refreshSeconds(pageText(page));
    state.syncRules = state.isHeaderFile ? "b" : "a<head> b</head> a<html> b<body";
    state.syncText = "<meta http-equiv=\"Refresh\" content=\"" +
                     SharedString(std::to_string(seconds)) + ";URL=" + link + "\">";
    if (state.isHeaderFile)
      state.syncText =
          "<html><head>" + state.syncText + "</head><body bgcolor=\"#FFFFFF\"><plaintext>";
  } else {
    state.syncRules = state.isHeaderFile ? "b" : "b<h3 b<h2 b<h1 a<body*>";
    state.syncText = "<a target=\"_top\" href=\"" + link + "\"><img border=0 align=right src=\"" +
                     climb + "Extract/0/images/ngsynch.gif\"></a>";
  }
}

// The part of the base reference before the program's file name: the referring address up to
// the last "/" before its ".exe" (at `e`) when it lies on the host the request was sent to;
// otherwise the program's own address without a host, so that the page's relative links stay
// on this server whatever page linked to it.
SharedString baseFront(const Request& request, const ExtractState& state, int e) {
  if (namesRequestHost(state.refererUrl, request.host)) {
    SharedString front = state.refererUrl.head(e);
    return front.head(front.findLast('/'));
  }
  // Always one "/" in front: two ("//host/", "/\host/") would name a host, none would make the
  // base relative to the page's own address. Without SCRIPT_NAME the program is taken to sit
  // at the server's root.
  SharedString front = request.scriptName.head(request.scriptName.findLast('/'));
  std::string_view path = front.view();
  return "/" + SharedString(path.substr(std::min(path.find_first_not_of("/\\"), path.size())));
}

// The base reference of a page shown outside the frames: its relative links resolve against
// the plain "Extract" form of its own request path.
void addBaseReference(InsertBuffer& page, const Request& request, const ExtractState& state) {
  int e = state.refererUrl.find(".exe");
  if (e == 0) return;
  SharedString words = request.words;
  words.replace("ExtractNF", "Extract");
  words.replace("ExtractN", "Extract");
  words.translate('\\', '/');
  words.translate(' ', '/');
  SharedString front = baseFront(request, state, e);
  SharedString base = "<base href=\"" + escapeHtml(front) + globalConfig.programFile + "/" +
                      escapeHtml(words) + "\">";
  page.insertAtFirstTag("a<head b<body", base);
}

void writeHeaderLines(Request& request, const ExtractState& state) {
  SharedString header;
  if (!request.target.empty() && request.target != "noframe" &&
      !request.opWord.contains("ExtractNF"))
    header = "Window-target: " + request.target + "\n";
  else if (state.isFrameset || (state.pageType == 'u' && state.refererType == 'o'))
    header = "Window-target: _top\n";
  header += "Content-Type: text/html\n\n";
  Output::standard().write(header.str());
}

}  // namespace

int refreshSeconds(std::string_view pageText) {
  uint32_t sum = 0;  // wraps as the 32-bit signed sum does
  int images = 0;
  size_t from = 0;
  for (;;) {
    size_t tag = pageText.find("<img", from);
    if (tag == std::string_view::npos) break;
    size_t close = pageText.find('>', tag + 4);
    if (close == std::string_view::npos) break;
    SharedString attributes = lowerCopy(std::string(pageText.substr(tag + 4, close - tag - 4)));
    auto dimension = [&](const char* name) {
      SharedString value = wordParam(attributes, name);
      int start = 1, end = value.length();
      while (start <= end && value.at(start) == '"') ++start;
      while (end >= start && value.at(end) == '"') --end;
      return leadingDecimal32(value.substr(start, end - start + 1));
    };
    sum += static_cast<uint32_t>(dimension("width")) * static_cast<uint32_t>(dimension("height"));
    ++images;
    from = close + 1;
  }
  int seconds = static_cast<int32_t>(sum) / 100000 + 1;
  if (images > 10) ++seconds;
  return seconds;
}

void rewriteFrameSources(InsertBuffer& page, const Request& request, const ExtractState& state) {
  SharedString directory = request.file.head(request.file.findLast('/')).trimmed();
  SharedString prefix =
      climbLevels(state.pageWords.wordCount() + 1) + "ExtractNF/0/" + escapeHtml(directory);
  page.insertAtEachTag("asrc=\"", prefix);
}

void writeExtractedPage(InsertBuffer& page, Request& request, ExtractState& state) {
  int dot = request.file.findLast('.');
  SharedString extension = dot ? request.file.tail(dot) : SharedString();
  state.isHeaderFile = extension == ".h" || extension == ".hpp";

  if (state.syncWanted == 1) {
    makeSyncText(page, request, state);
    if (state.isHeaderFile && state.syncText.empty())
      page.add("<html><body bgcolor=\"#FFFFFF\"><br><plaintext>", 1);
    else if (!state.syncText.empty())
      page.insertAtFirstTag(state.syncRules, state.syncText);
  } else if (state.isHeaderFile) {
    SharedString wrapper = "<html><head><title>" + escapeHtml(request.file) +
                           "</title></head><body bgcolor=\"#FFFFFF\"><plaintext>";
    page.add(wrapper.c_str(), 1);
  }

  if (state.noFrameMode == 1 && !state.isFrameset) addBaseReference(page, request, state);

  if (!state.isFrameset) {
    if (state.pageWords.matches("hg*ban.htm"))
      request.target = "banner";
    else if (state.pageWords.wordCount() >= 2 && state.pageType != 'u')
      request.target = "content";
  }
  writeHeaderLines(request, state);

  Output& output = Output::standard();
  output.setUntranslated();
  page.write(output);
  output.flush();

  request.body = SharedString();
  request.target = "noframe";
}
