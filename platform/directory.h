// Directories: listing entries by wildcard pattern, the working directory, creating a
// directory level and copying a file without overwriting.
#pragma once

#include <vector>

#include "platform/result.h"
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
// system gives them. Answers ok, or (with no entries) why the directory cannot be read.
SystemResult listEntries(const SharedString& directory, const SharedString& pattern,
                         std::vector<DirectoryEntry>& entries);

// The full working directory as the host names it, or why it cannot be read. The text is never
// cut short, however long the path.
SystemResult getWorkingDirectory(SharedString& path);

// Makes the directory (Windows form: "\" becomes "/") the working directory; ok, or why it
// cannot be entered.
SystemResult changeDirectory(const SharedString& path);

// Creates one directory level (Windows form); ok, or why not (exists, notFound for a missing
// parent, denied).
SystemResult createDirectory(const SharedString& path);

// Copies a regular file to a new file that appears whole or not at all: the bytes go to a file
// of its own name in the target's directory, which is linked to the target's name when complete
// and removed on every outcome. An existing target is never touched. ok, or why not: the
// source's open result (notRegular for a directory or FIFO), exists for a target that is there
// (also one that another copy finished meanwhile), or the failure of the copy.
SystemResult copyFileNoOverwrite(const SharedString& source, const SharedString& target);
