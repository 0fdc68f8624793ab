// The directory layer: pattern rules, listing, working directory, create and copy.
#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/support/testing.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Names are compared without regard to case. *.* takes every name, the empty one included, while
// *. takes only names without a dot. A dot before a wildcard, or a ? before a dot or the end, may
// match nothing.
TEST(DirectoryPattern, FollowsTheOriginalPlatformsRules) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"Makefile", "*.*", true},  // every name, also one without a dot
      {"a.cpp", "*.*", true},
      {".svn", "*.*", true},
      {"x.tar.gz", "*.*", true},
      {"Makefile", "*", true},
      {"a.cpp", "*.cpp", true},
      {"A.CPP", "*.cpp", true},  // letters without regard to case
      {"a.cpp", "*.CPP", true},
      {"a.cppx", "*.cpp", false},
      {"a.cpp", "*.c", false},
      {"x.tar.cpp", "*.cpp", true},
      {"Makefile", "*.", true},  // "*." lists the names without a dot
      {"a.cpp", "*.", false},
      {"hello", "hello.*", true},  // a dot before a wildcard also matches the end
      {"hello.cpp", "hello.*", true},
      {"hellox", "hello.*", false},
      {"ab.txt", "a?.txt", true},
      {"a.txt", "a?.txt", true},  // "?" before a dot also matches nothing
      {"abc.txt", "a?.txt", false},
      {"ab", "a?", true},
      {"a", "a?", true},
      {"a.b", "a?b", false},  // "?" never takes a dot
      {"readme.htm", "readme.htm", true},
      {"readme.html", "readme.htm", false},
      {"", "*.*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesDirectoryPattern(c.name, c.pattern), c.matches)
        << c.name << " against " << c.pattern;
}

// The listing includes . and .., and a symbolic link to a directory is flagged as a directory,
// shown here by the trailing slash.
TEST(DirectoryListing, GivesEntriesWithTheirDirectoryFlag) {
  TempDir dir;
  writeFile(dir / "a.cpp", "x");
  writeFile(dir / "Makefile", "x");
  mkdir((dir / "res").c_str(), 0755);
  symlink((dir / "res").c_str(), (dir / "link").c_str());
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(listEntries(dir.path(), "*.*", entries), SystemResult::ok);
  std::vector<std::string> seen;
  for (const DirectoryEntry& e : entries) seen.push_back(e.name.str() + (e.isDirectory ? "/" : ""));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"../", "./", "Makefile", "a.cpp", "link/", "res/"}));

  ASSERT_EQ(listEntries(dir.path(), "*.cpp", entries), SystemResult::ok);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.cpp");

  // The vector still holds a.cpp from the call before, so the empty result shows that a failed
  // listing clears it.
  EXPECT_EQ(listEntries(dir / "missing", "*.*", entries), SystemResult::notFound);
  EXPECT_TRUE(entries.empty());
}

// The path is built from 60-byte folder names until it passes 600 bytes, and it is compared in the
// form realpath gives. The saved directory is restored at the end so later tests start where they
// began.
TEST(WorkingDirectory, KeepsAPathLongerThan256Bytes) {
  TempDir dir;
  std::string deep = dir.path();
  while (deep.size() < 600) deep += "/" + std::string(60, 'd');
  testing_support::makeDirectories(deep);
  SharedString saved;
  ASSERT_EQ(getWorkingDirectory(saved), SystemResult::ok);
  ASSERT_EQ(changeDirectory(deep), SystemResult::ok);
  SharedString here;
  ASSERT_EQ(getWorkingDirectory(here), SystemResult::ok);
  char resolved[4096];
  ASSERT_NE(realpath(deep.c_str(), resolved), nullptr);
  EXPECT_EQ(here, resolved);
  EXPECT_EQ(changeDirectory(dir / "missing"), SystemResult::notFound);
  ASSERT_EQ(changeDirectory(saved), SystemResult::ok);
  SharedString back;
  ASSERT_EQ(getWorkingDirectory(back), SystemResult::ok);
  EXPECT_EQ(back, saved);
}

TEST(CreateDirectory, MakesOneLevel) {
  TempDir dir;
  EXPECT_EQ(createDirectory(dir / "one"), SystemResult::ok);
  EXPECT_EQ(createDirectory(dir / "one"), SystemResult::exists);
  EXPECT_EQ(createDirectory(dir / "two/three"), SystemResult::notFound);  // parent missing
  // Backslashes are taken as separators, so this creates inner under one, as the stat below
  // confirms.
  EXPECT_EQ(createDirectory(SharedString(dir.path()) + "\\one\\inner"),
            SystemResult::ok);  // Windows form
  struct stat info;
  EXPECT_EQ(stat((dir / "one/inner").c_str(), &info), 0);
}

TEST(CopyFile, NeverOverwritesAndRefusesWhatIsNoRegularFile) {
  TempDir dir;
  // Two hundred thousand bytes with a zero byte at offset 5, so the comparison shows the copy
  // carries every byte past a zero.
  std::string bytes(200000, 'x');
  bytes[5] = '\0';
  writeFile(dir / "src.bin", bytes);
  writeFile(dir / "old.bin", "kept");
  EXPECT_EQ(copyFileNoOverwrite(dir / "src.bin", dir / "new.bin"), SystemResult::ok);
  EXPECT_EQ(readFile(dir / "new.bin"), bytes);
  // An existing target is reported as exists and keeps its content.
  EXPECT_EQ(copyFileNoOverwrite(dir / "src.bin", dir / "old.bin"), SystemResult::exists);
  EXPECT_EQ(readFile(dir / "old.bin"), "kept");
  EXPECT_EQ(copyFileNoOverwrite(dir / "missing", dir / "m.bin"), SystemResult::notFound);
  mkdir((dir / "sub").c_str(), 0755);
  // A FIFO without a writer is refused at once instead of waiting for one.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // A directory and a FIFO are both refused as not regular.
  for (const char* source : {"sub", "fifo"}) {
    EXPECT_EQ(copyFileNoOverwrite(dir / source, dir / "copy"), SystemResult::notRegular) << source;
    EXPECT_NE(access((dir / "copy").c_str(), F_OK), 0);  // no empty target left behind
  }
  // A missing target directory gives notFound, as a missing source does.
  EXPECT_EQ(copyFileNoOverwrite(dir / "src.bin", dir / "nodir/x.bin"), SystemResult::notFound);
}
