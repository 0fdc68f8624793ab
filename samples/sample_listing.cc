// The directory listing and the sample folder's rows of the tree page.
#include "samples/sample_listing.h"

#include <vector>

#include "platform/directory.h"

StringVector listDirectory(const SharedString& directory, const SharedString& pattern,
                           int withSubdirectories, int namesOnly) {
  StringVector names;
  if (changeDirectory(directory) != 0) return names;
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
