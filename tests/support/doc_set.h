// Test documentation sets: pages written into a folder and stored in a zip archive by Info-ZIP.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// Writes each (member name, bytes) under `stagingDir` and stores them all, uncompressed and
// without extra fields or directory entries, in the archive `zipPath` (its directory made
// when missing) with `zip -0 -X -D -r`. Throws when zip fails.
void makeDocArchive(const std::string& stagingDir,
                    const std::map<std::string, std::string>& members, const std::string& zipPath);

}  // namespace testing_support
