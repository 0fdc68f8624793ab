// The order of the sample listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "samples/sample_listing.h"

namespace {
int sign(int n) { return (n > 0) - (n < 0); }
}  // namespace

TEST(CompareByExtension, ComparesTheTextAfterTheFirstDot) {
  struct Case {
    const char* first;
    const char* second;
    int sign;
  };
  const Case cases[] = {
      {"a.cpp", "b.cpp", 0},  // no second key
      {"x.CPP", "y.cpp", 0},  // equal once lower-cased
      {"hello.cpp", "hello.exe", -1},
      {"hello.h", "hello.hpp", -1},   // the shorter key first
      {"hello.hpp", "Makefile", -1},  // Makefile sorts as makefile
      {"Makefile", "hello.qcf", -1},
      {"x.tar.cpp", "y.qcf", 1},  // the key is tar.cpp
      {"notes.", "a.b", -1},      // a dot at the end: the empty key
      {"notes.", "other.", 0},
      {"a.\xe9", "a.z", 1},  // bytes compare as unsigned
      {"A.Z", "a.a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareByExtension(c.first, c.second)), c.sign) << c.first << " " << c.second;
    EXPECT_EQ(sign(compareByExtension(c.second, c.first)), -c.sign) << c.second << " " << c.first;
  }
  EXPECT_EQ(compareByExtension("a.cpp", "a.exe"), 'c' - 'e');
}

TEST(CompareByExtension, SortsTheSampleNames) {
  std::vector<SharedString> names = {"hello.qcf", "Makefile",  "hello.cpp",
                                     "hello.h",   "hello.exe", "hello.hpp"};
  std::sort(names.begin(), names.end(), [](const SharedString& a, const SharedString& b) {
    return compareByExtension(a, b) < 0;
  });
  std::vector<SharedString> expected = {"hello.cpp", "hello.exe", "hello.h",
                                        "hello.hpp", "Makefile",  "hello.qcf"};
  EXPECT_EQ(names, expected);
}
