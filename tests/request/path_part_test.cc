// The confinement check of request-derived path parts, judged as the file system reads them.
#include "request/path_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathPart, ConfinedAndRefusedForms) {
  const struct {
    std::string text;
    bool confined;
  } cases[] = {
      {"", true},
      {"hello.cpp", true},
      {"a/b\\c.htm", true},
      {"a..b/..c/c..", true},
      {"...", true},
      {"a/", true},
      {"..", false},
      {"a/../b", false},
      {"a\\..", false},
      {"..\\", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"C:\\x.txt", false},
      {"x.txt:stream", false},
      // A NUL would make the file system read a shorter name than the one judged.
      {std::string("hello.cpp\0.htm", 14), false},
      {std::string("..\0", 3), false},
      {std::string("\0..", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isConfinedPart(SharedString(c.text)), c.confined) << c.text;
}

}  // namespace
