// The project copy: local test, target and its confirmation dialogue, and the flat copy of the
// listed directories.
#include "samples/copy_project.h"

#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/write_probe.h"
#include "request/path_part.h"
#include "request/request.h"
#include "samples/sample_listing.h"

namespace {

// The "targetdir" value as it was sent, when a blank inside it (a decoded "%20" or "+") made the
// parameter stop short: its word and every following word that is no name=value word. Empty
// when the value is whole.
SharedString blankCutTarget(const Request& request) {
  std::string_view lower = request.lowerWords.view();
  std::string_view words = request.words.view();
  if (lower.size() != words.size()) return SharedString();
  size_t valueStart = std::string_view::npos;
  size_t valueEnd = 0;
  bool cut = false;
  for (size_t i = 0; i < lower.size();) {
    while (i < lower.size() && isSpaceChar(lower[i])) ++i;
    size_t end = i;
    while (end < lower.size() && !isSpaceChar(lower[end])) ++end;
    if (end == i) break;
    std::string_view word = lower.substr(i, end - i);
    if (valueStart == std::string_view::npos) {
      if (word.starts_with("targetdir=")) {
        valueStart = i + 10;
        valueEnd = end;
      }
    } else if (word.find('=') != std::string_view::npos) {
      break;
    } else {
      valueEnd = end;
      cut = true;
    }
    i = end;
  }
  return cut ? SharedString(words.substr(valueStart, valueEnd - valueStart)) : SharedString();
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
    SharedString copy = destination + listed.tail(source.length() + 1);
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

  // The working directory as the operation found it; every listing returns to it.
  SharedString savedDirectory;
  bool directorySaved = getWorkingDirectory(savedDirectory) == SystemResult::ok;
  bool exists;
  if (directorySaved) {
    exists = changeDirectory(target) == SystemResult::ok;
    changeDirectory(savedDirectory);
  } else {
    // Without a way back the working directory is not changed at all.
    exists = directoryExists(target);
  }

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
      request.setMessage(25, target, request.file, request.node, dirs);
      request.body.replace("%EXE%", globalConfig.programFile.view());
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
  int failures = 0;
  // The listings move the working directory; without the saved one nothing is copied.
  for (size_t at = 0; directorySaved && at < entries.size();) {
    size_t end = entries.find(';', at);
    if (end == std::string_view::npos) end = entries.size();
    SharedString entry(entries.substr(at, end - at));
    at = end + 1;
    entry.trim();
    if (entry.empty()) continue;
    if (first.empty()) first = entry;
    if (!isConfinedPart(entry)) continue;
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
