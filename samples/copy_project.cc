// The project copy: local test, target and its confirmation dialogue, and the flat copy of the
// listed directories.
#include "samples/copy_project.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/write_probe.h"
#include "request/front.h"
#include "request/path_part.h"
#include "request/request.h"
#include "samples/sample_listing.h"

namespace {

// The words of the "targetdir" value as it was sent, when a blank inside it (a decoded "%20"
// or "+") split it into two or more words, so that the parameter stopped short of what the
// user named; empty when the value is whole. The text as sent is split where the request's own
// separators stand (a raw "&" or white space, and in the path form "/" and "\"): each piece
// decodes to words of the request, so a bare word in a piece of its own is a word of the request
// (the node word), while one in the target's piece came from inside the value. The value's
// words are those of its piece before the first name=value word: a bare word after another
// parameter belongs to that parameter, not to the target.
SharedString blankCutTarget(const Request& request) {
  std::string_view sent = request.sentParameters.view();
  std::string_view separators = request.pathForm ? "& \t\n\v\f\r/\\" : "& \t\n\v\f\r";
  constexpr std::string_view name = "targetdir=";
  for (size_t at = 0; at < sent.size();) {
    size_t end = std::min(sent.find_first_of(separators, at), sent.size());
    SharedString piece(sent.substr(at, end - at));
    at = end + 1;
    piece.translate('+', ' ');
    urlDecode(piece);
    if (request.pathForm) {
      piece.translate('\\', ' ');
      piece.translate('/', ' ');
    }
    std::string_view text = piece.view();
    size_t valueStart = std::string_view::npos;
    size_t valueEnd = 0;
    int valueWords = 0;
    for (size_t i = 0; i < text.size();) {
      while (i < text.size() && isSpaceChar(text[i])) ++i;
      size_t wordEnd = i;
      while (wordEnd < text.size() && !isSpaceChar(text[wordEnd])) ++wordEnd;
      if (wordEnd == i) break;
      std::string_view word = text.substr(i, wordEnd - i);
      if (valueStart == std::string_view::npos) {
        if (lowerCopy(SharedString(word.substr(0, name.size()))) == name) {
          valueStart = i + name.size();
          valueEnd = wordEnd;
          valueWords = 1;
        }
      } else if (word.find('=') != std::string_view::npos) {
        break;
      } else {
        valueEnd = wordEnd;
        ++valueWords;
      }
      i = wordEnd;
    }
    if (valueStart == std::string_view::npos) continue;
    if (valueWords < 2) return SharedString();
    return SharedString(text.substr(valueStart, valueEnd - valueStart)).trimmed();
  }
  return SharedString();
}

// A directory entry in the one form that two spellings of the same directory share: "\"
// between its parts, without empty and "." parts.
std::string directoryKey(std::string_view entry) {
  std::string key;
  for (size_t at = 0; at <= entry.size();) {
    size_t end = std::min(entry.find('\\', at), entry.size());
    std::string_view part = entry.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (!key.empty()) key += '\\';
      key += part;
    }
    at = end + 1;
  }
  return key;
}

// A file name that the target directory is tested with: created and removed again, or, when it
// exists, left alone while the directory's own permission is tested.
constexpr const char* probeName = "zolvcopy.ttt";

}  // namespace

int copyDirectoryFiles(const SharedString& source, const SharedString& destination,
                       const SharedString& returnDirectory) {
  StringVector entries = listDirectory(source, "*.*", 1, 0);
  changeDirectory(returnDirectory);
  SharedString prefix = source + "\\";
  int failures = 0;
  for (const SharedString& listed : entries) {
    // A subdirectory (marked by its line feed) is no file to copy. File names are taken as
    // they stand: here a name may end in a blank.
    if (listed.empty() || listed.endsWith("\n")) continue;
    // The listing names every file as the source directory, "\" and the name; only that
    // leading directory is exchanged for the destination.
    if (!listed.startsWith(prefix.view())) continue;
    // A name from the disk that is not one entry of the directory ("..\x" is a legal name
    // here) would be read and written outside both directories: it is never copied.
    SharedString fileName = listed.tail(prefix.length() + 1);
    if (!isConfinedName(fileName)) {
      ++failures;
      continue;
    }
    SharedString copy = destination + "\\" + fileName;
    // A file that is there already is kept, and counts as done.
    if (copyFileNoOverwrite(listed, copy) != SystemResult::ok && !fileExists(copy)) ++failures;
  }
  return failures;
}

void handleCopyProject(Request& request) {
  SharedString source;
  if (!isLocalRequest(request, source)) {
    request.setMessage(17, source);
    return;
  }

  SharedString target = request.param("targetdir");
  if (target.startsWith("%")) target = SharedString();
  target.trim();
  if (target.empty()) {
    request.setMessage(23);
    return;
  }
  // A copy into the part before the blank would go where the user never asked.
  if (SharedString received = blankCutTarget(request); !received.empty()) {
    request.setMessage(24, received);
    return;
  }

  // The working directory as the operation found it; every listing returns to it. Without it
  // (it was removed) no listing could return, and nothing is copied.
  SharedString savedDirectory;
  if (getWorkingDirectory(savedDirectory) != SystemResult::ok) {
    request.setMessage(24, target);
    return;
  }
  bool exists = changeDirectory(target) == SystemResult::ok;
  changeDirectory(savedDirectory);

  SharedString dirs = request.param("dirs");
  if (!exists) {
    SharedString answer = lowerCopy(request.param("create"));
    if (answer == "yes") {
      if (createDirectory(target) != SystemResult::ok) {
        request.setMessage(24, target);
        return;
      }
    } else if (answer == "no") {
      request.setMessage(26);
      return;
    } else {
      request.setMessageNamingProgram(25, target, request.file, request.node, dirs);
      return;
    }
  }
  if (probeWritable(target + "\\" + probeName) != SystemResult::ok) {
    request.setMessage(24, target);
    return;
  }

  SharedString list = dirs;
  list.translate('/', '\\');
  std::string_view entries = list.view();
  SharedString first;
  std::set<std::string> seen;
  int failures = 0;
  for (size_t at = 0; at < entries.size();) {
    size_t end = entries.find(';', at);
    if (end == std::string_view::npos) end = entries.size();
    SharedString entry(entries.substr(at, end - at));
    at = end + 1;
    entry.trim();
    if (entry.empty()) continue;
    if (first.empty()) first = entry;
    if (!isConfinedPart(entry)) continue;
    // A directory named again would be listed and copied again, file by file.
    if (!seen.insert(directoryKey(entry.view())).second) continue;
    // Every other entry lies under the first and goes to the same place under the target; one
    // that does not would be written beside the target, and is passed over.
    SharedString destination = target;
    if (entry != first) {
      SharedString under = first.endsWith("\\") ? first : first + "\\";
      if (!entry.startsWith(under.view())) continue;
      destination += "\\" + entry.tail(under.length() + 1);
    }
    createDirectory(destination);  // the first entry's destination is the target itself
    failures += copyDirectoryFiles(globalConfig.samplesDir + entry, destination, savedDirectory);
  }
  request.setMessage(27, SharedString(std::to_string(failures)));
}
