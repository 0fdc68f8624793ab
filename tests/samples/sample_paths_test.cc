// The climbing check of request-derived path parts, including parts that a NUL byte cuts.
#include "samples/sample_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SamplePaths, PartsThatClimb) {
  const struct {
    std::string text;
    bool climbs;
  } cases[] = {
      {"..", true},
      {"a/../b", true},
      {"a\\..", true},
      {"..\\", true},
      {"a..b/..c/c..", false},
      {"...", false},
      {"", false},
      // The file system reads up to the first NUL: "..\0" is "..", and so is "a/..\0/b".
      {std::string("..\0", 3), true},
      {std::string("a/..\0/b", 7), true},
      {std::string("hello\0/..", 9), false},
      {std::string("\0..", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasParentPart(SharedString(c.text)), c.climbs) << c.text;
}

}  // namespace
