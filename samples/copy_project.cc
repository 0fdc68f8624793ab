// The project copy: local test, target and its confirmation dialogue, and the flat copy of the
// listed directories.
#include "samples/copy_project.h"

#include "config/config.h"
#include "pages/tree_rows.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "request/request.h"
#include "samples/sample_listing.h"
#include "samples/sample_paths.h"

namespace {

// The working directory as the operation found it; every listing returns to it.
SharedString savedDirectory;
bool directorySaved = false;

// An entry of the directory list that must not leave the samples directory, or whose
// destination part would climb out of the target.
bool refusedEntry(const SharedString& entry, const SharedString& destinationPart) {
  return entry.startsWith("\\") || entry.contains(':') || hasParentPart(entry) ||
         hasParentPart(destinationPart);
}

}  // namespace

int copyDirectoryFiles(const SharedString& source, const SharedString& destination) {
  StringVector entries = listDirectory(source, "*.*", 1, 0);
  changeDirectory(savedDirectory);
  SharedString prefix = source + "\\";
  for (const SharedString& listed : entries) {
    // A subdirectory (marked by its line feed) is no file to copy. File names are taken as
    // they stand: here a name may end in a blank.
    if (listed.empty() || listed.endsWith("\n")) continue;
    // The listing names every file as the source directory, "\" and the name; only that
    // leading directory is exchanged for the destination.
    if (!listed.startsWith(prefix.view())) continue;
    copyFileNoOverwrite(listed, destination + listed.tail(source.length() + 1));
  }
  return 0;
}

void handleCopyProject(Request& request) {
  SharedString remote = getEnvString("REMOTE_ADDR");
  if (remote != "127.0.0.1") {
    request.setMessage(17, remote);
    return;
  }

  SharedString target = request.param("targetdir");
  if (target.startsWith("%")) target = SharedString();
  target.trim();
  if (target.empty()) {
    request.setMessage(23);
    return;
  }

  directorySaved = getWorkingDirectory(savedDirectory) == SystemResult::ok;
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

  SharedString list = dirs;
  list.translate(';', ' ');
  list.translate('/', '\\');
  SharedString first = list.word(1);
  int result = 0;
  // The listings move the working directory; without the saved one nothing is copied.
  int count = directorySaved ? list.wordCount() : 0;
  for (int n = 1; n <= count; ++n) {
    SharedString entry = list.word(n);
    SharedString destinationPart = entry;
    destinationPart.replace(first.view(), "");
    if (refusedEntry(entry, destinationPart)) continue;
    SharedString destination = target + destinationPart;
    createDirectory(destination);  // the first entry's destination is the target itself
    result = copyDirectoryFiles(globalConfig.samplesDir + entry, destination);
  }
  request.setMessage(27, decimalText(result));
}
