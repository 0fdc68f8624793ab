// Directories: listing entries by wildcard pattern, the working directory, creating a
// directory level and copying a file without overwriting.
#pragma once

#include <vector>

#include "platform/shared_string.h"

// One entry of a directory listing.
struct DirectoryEntry {
  SharedString name;         // the bare name, as the file system holds it
  bool isDirectory = false;  // the entry is a directory (a link to one counts as one)
};

// Whether a name matches a wildcard pattern under the rules of the program's original
// platform: letters match without regard to case, "*" matches any run, "?" any one byte,
// "*.*" matches every name (also one without a dot), "?" before a dot or the end also
// matches nothing, a "*" before a dot stops at the name's last dot, and a dot before a
// wildcard or at the pattern's end also matches the end of the name ("*." matches names
// without a dot).
bool matchesDirectoryPattern(const SharedString& name, const SharedString& pattern);

// The entries of the directory (Windows form; "." is the working directory) whose names match
// the pattern, in the order the file system returns them; "." and ".." come as the file
// system gives them. Answers false, with no entries, when the directory cannot be read.
bool listEntries(const SharedString& directory, const SharedString& pattern,
                 std::vector<DirectoryEntry>& entries);

// The full working directory as the host names it; false when it cannot be read. The text
// is never cut short, however long the path.
bool getWorkingDirectory(SharedString& path);

// Makes the directory (Windows form: "\" becomes "/") the working directory; 0 on success,
// -1 when it cannot be entered.
int changeDirectory(const SharedString& path);

// Creates one directory level (Windows form); 0 on success, -1 when it failed (it exists
// already, its parent is missing, no permission).
int createDirectory(const SharedString& path);

// Copies a regular file to a new file; an existing target is never touched: the target is
// created exclusively. 0 on success, -1 when the source is not a readable regular file, the
// target exists or cannot be created, or the copy failed (a partly written target is removed).
int copyFileNoOverwrite(const SharedString& source, const SharedString& target);
