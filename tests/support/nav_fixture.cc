// Test support: runs the navigation database builder on a description written to a file.
#include "tests/support/nav_fixture.h"

#include <stdexcept>

#include "tests/support/testing.h"

namespace testing_support {

std::string navBuilderScript() { return std::string(ZOLV_SOURCE_DIR) + "/tests/tools/navbuild.py"; }

NavFiles buildNavDatabase(const std::string& directory, const std::string& name,
                          const std::string& description) {
  std::string source = directory + "/" + name + ".txt";
  NavFiles files{directory + "/" + name + ".nav", directory + "/" + name + ".tch", ""};
  writeFile(source, description);
  int status = runCommand({"python3", navBuilderScript(), source, files.nav, files.tch, "--map"},
                          &files.map);
  if (status != 0)
    throw std::runtime_error("navbuild.py failed with status " + std::to_string(status) +
                             "; run it on " + source + " to see why:\n" + description);
  return files;
}

}  // namespace testing_support
