// Test documentation sets stored by Info-ZIP.
#include "tests/support/doc_set.h"

#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

namespace testing_support {

// Writes each member under the staging folder, makes the archive's parent folder, then has
// Info-ZIP store the staging folder's contents recursively into zipPath.
void makeDocArchive(const std::string& stagingDir,
                    const std::map<std::string, std::string>& members, const std::string& zipPath) {
  makeDirectories(stagingDir);
  size_t slash = zipPath.rfind('/');
  // slash > 0 skips a path like "/x.zip", whose parent substring would be empty.
  if (slash != std::string::npos && slash > 0) makeDirectories(zipPath.substr(0, slash));
  for (const auto& [name, bytes] : members) writeFile(stagingDir + "/" + name, bytes);
  runInfoZip(stagingDir, {"-q", "-0", "-X", "-D", "-r", zipPath, "."});
}

}  // namespace testing_support
