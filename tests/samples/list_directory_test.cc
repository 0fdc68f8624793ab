// listDirectory: files, subdirectories, name forms and the working directory it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/directory.h"
#include "samples/sample_listing.h"
#include "tests/support/testing.h"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

std::vector<std::string> entriesOf(const StringVector& list) {
  std::vector<std::string> out;
  for (const SharedString& s : list) out.push_back(s.str());
  return out;
}

// Restores the test process's working directory after a listing moved it.
struct KeepWorkingDirectory {
  SharedString saved;
  KeepWorkingDirectory() { getWorkingDirectory(saved); }
  ~KeepWorkingDirectory() { changeDirectory(saved); }
};

}  // namespace

TEST(ListDirectory, FilesThenSubdirectoriesMarkedByALineFeed) {
  KeepWorkingDirectory keep;
  TempDir dir;
  writeFile(dir / "p/a.cpp", "x");
  writeFile(dir / "p/b.h", "x");
  writeFile(dir / "p/Makefile", "x");
  writeFile(dir / "p/.hidden", "x");
  for (const char* sub : {"res", "_old", ".svn"}) mkdir((dir / "p/" + sub).c_str(), 0755);
  writeFile(dir / "p/res/inner.cpp", "x");

  SharedString p = SharedString(dir.path()) + "\\p";
  std::vector<std::string> full = entriesOf(listDirectory(p, "*.*", 1, 0));
  ASSERT_EQ(full.size(), 5u);
  // Files come first, the one subdirectory last; the order among files is the file system's.
  std::vector<std::string> files(full.begin(), full.end() - 1);
  std::sort(files.begin(), files.end());
  std::string prefix = p.str() + "\\";
  EXPECT_EQ(files, (std::vector<std::string>{prefix + ".hidden", prefix + "Makefile",
                                             prefix + "a.cpp", prefix + "b.h"}));
  EXPECT_EQ(full.back(), prefix + "res\n");

  std::vector<std::string> bare = entriesOf(listDirectory(p, "*.*", 0, 1));
  std::sort(bare.begin(), bare.end());
  EXPECT_EQ(bare, (std::vector<std::string>{".hidden", "Makefile", "a.cpp", "b.h"}));

  // The pattern picks the files; subdirectories are listed whatever it is.
  std::vector<std::string> cpp = entriesOf(listDirectory(p, "*.cpp", 1, 1));
  EXPECT_EQ(cpp, (std::vector<std::string>{"a.cpp", "res\n"}));

  // The working directory is left inside the listed directory.
  SharedString here;
  ASSERT_EQ(getWorkingDirectory(here), SystemResult::ok);
  char resolved[4096];
  ASSERT_NE(realpath((dir / "p").c_str(), resolved), nullptr);
  EXPECT_EQ(here, resolved);
}

TEST(ListDirectory, DirectoryThatCannotBeEnteredGivesNothing) {
  KeepWorkingDirectory keep;
  TempDir dir;
  EXPECT_EQ(listDirectory(SharedString(dir.path()) + "\\missing", "*.*", 1, 0).size(), 0);
  writeFile(dir / "plain", "x");
  EXPECT_EQ(listDirectory(dir / "plain", "*.*", 1, 1).size(), 0);
}

TEST(ListDirectory, GrowsPastItsFirstSixteen) {
  KeepWorkingDirectory keep;
  TempDir dir;
  for (int i = 0; i < 17; ++i) writeFile(dir / ("f" + std::to_string(i)), "x");
  StringVector list = listDirectory(dir.path(), "*.*", 0, 1);
  EXPECT_EQ(list.size(), 17);
  EXPECT_EQ(list.capacity(), 32);
}
