// Test documentation sets stored by Info-ZIP.
#include "tests/support/doc_set.h"

#include "tests/support/testing.h"

namespace testing_support {

int makeDocArchive(const std::string& stagingDir, const std::map<std::string, std::string>& members,
                   const std::string& zipPath) {
  makeDirectories(stagingDir);
  size_t slash = zipPath.rfind('/');
  if (slash != std::string::npos && slash > 0) makeDirectories(zipPath.substr(0, slash));
  for (const auto& [name, bytes] : members) writeFile(stagingDir + "/" + name, bytes);
  return runCommand({"zip", "-q", "-0", "-X", "-D", "-r", zipPath, "."}, nullptr, stagingDir);
}

}  // namespace testing_support
