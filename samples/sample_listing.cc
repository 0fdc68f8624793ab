// The directory listing and the order of a sample folder's files.
#include "samples/sample_listing.h"

#include <algorithm>
#include <vector>

#include "platform/directory.h"

StringVector listDirectory(const SharedString& directory, const SharedString& pattern,
                           int withSubdirectories, int namesOnly) {
  StringVector names;
  if (changeDirectory(directory) != SystemResult::ok) return names;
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
