// Test support: navigation databases (.nav and .tch) built from a readable description by the
// independent builder tests/tools/navbuild.py (its comment describes the description format).
#pragma once

#include <string>

namespace testing_support {

struct NavFiles {
  std::string nav;  // path of the .nav file
  std::string tch;  // path of the .tch file
  std::string map;  // the builder's record map: "record<TAB>kind<TAB>text" lines
};

// The path of the builder script.
std::string navBuilderScript();

// Writes `description` to directory/name.txt and builds directory/name.nav and
// directory/name.tch from it. Throws std::runtime_error when the builder fails.
NavFiles buildNavDatabase(const std::string& directory, const std::string& name,
                          const std::string& description);

}  // namespace testing_support
