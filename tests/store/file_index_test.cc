// Tests of the file-name index: the hash, the bucket lookup, the result array and damaged
// indexes.
#include "store/file_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

namespace {

using testing_support::buildNavDatabase;
using testing_support::NavFiles;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Collects the record numbers up to the null pointer that ends the array, so that a miss (a false
// list) and a hit compare as vectors alike, a miss as the empty one.
std::vector<int32_t> records(const NavNodeList& found) {
  std::vector<int32_t> out;
  if (!found) return out;
  for (int i = 0; found[i] != nullptr; ++i) out.push_back(found[i]->record);
  return out;
}

// TearDown closes the database after each test, so that every test can check for itself that the
// lookup leaves it closed.
class FileIndexTest : public ::testing::Test {
 protected:
  void TearDown() override { NavDatabase::close(); }
  NavFiles build(const std::string& description) {
    return buildNavDatabase(dir.path(), "docs", description);
  }
  NavNodeList find(const NavFiles& files, const SharedString& name) {
    return NavDatabase::findByFile(name, files.nav, files.tch);
  }
  TempDir dir;
};

// The bytes are summed after folding to lower case, modulo 256: "abc" gives 97 + 98 + 99 = 294,
// and 294 - 256 = 38, and "\xff\x01" gives 256, so 0. Hashing a name does not lower its case in
// place.
TEST(FileNameHash, SumsLowerCaseBytesModulo256) {
  EXPECT_EQ(fileNameHash("a"), 97);
  EXPECT_EQ(fileNameHash("A"), 97);
  EXPECT_EQ(fileNameHash("ab"), 195);
  EXPECT_EQ(fileNameHash("abc"), 38);
  EXPECT_EQ(fileNameHash(""), 0);
  EXPECT_EQ(fileNameHash("\xff\x01"), 0);
  SharedString name("Dir/Page.HTM");
  fileNameHash(name);
  EXPECT_EQ(name, "Dir/Page.HTM");
}

// Records are numbered in the order of the lines, from 2 for Root, so Start is 4, Again 5 and
// Mirror 8; Spaced, whose file has a blank before its anchor, is not among the matches for
// "guide/start.htm".
constexpr const char* pages = R"(Root | index.htm
  Guide | guide/intro.htm
    Start | guide/start.htm#begin
    Again | GUIDE/START.HTM
    Spaced | guide/start.htm #x {key=guide/start.htm}
  Other | ab.htm
  Mirror | ba.htm
)";

// Lookup ignores case and the anchor, so both Start and Again match, in record order; the nodes
// are loaded in slot 1, the array ends in a null pointer with room for 16, and the database is
// closed again afterwards.
TEST_F(FileIndexTest, FindsNodesByFileNameUpToTheAnchor) {
  NavFiles files = build(pages);
  NavNodeList found = find(files, "guide/start.htm");
  ASSERT_TRUE(found);
  EXPECT_EQ(records(found), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(found[0]->title, "Start");
  EXPECT_EQ(found[0]->file, "guide/start.htm#begin");
  EXPECT_EQ(found[0]->slot, 1);
  EXPECT_EQ(found.capacity(), 16);
  EXPECT_EQ(found[2], nullptr);
  EXPECT_FALSE(NavDatabase::isOpen());
  EXPECT_EQ(navLayouts[1].recordSize, 192);

  EXPECT_EQ(records(find(files, "Guide/Intro.HTM")), (std::vector<int32_t>{3}));
  EXPECT_EQ(records(find(files, "index.htm")), (std::vector<int32_t>{2}));
  // "ab.htm" and "ba.htm" share a bucket; each finds only its own node.
  EXPECT_EQ(records(find(files, "ba.htm")), (std::vector<int32_t>{8}));
  // A name that only begins another, a name missing its extension and the empty name all find
  // nothing.
  EXPECT_FALSE(find(files, "bb.htm"));
  EXPECT_FALSE(find(files, "guide/start"));
  EXPECT_FALSE(find(files, ""));
}

// 'a' + 'b' equals 'b' + 'a', so both names fall in one bucket; the bucket's list holds only
// ab.htm's node, whose name does not match.
TEST_F(FileIndexTest, SharedHashWithoutTheNameIsEmpty) {
  NavFiles files = build("Root | index.htm\n  One | ab.htm\n");
  EXPECT_EQ(fileNameHash("ab.htm"), fileNameHash("ba.htm"));
  EXPECT_FALSE(find(files, "ba.htm"));
}

// The array also holds the closing null pointer: 15 matches fit in 16, 16 matches need 17 places
// and get 32, 31 fit in 32, and 32 get 64.
TEST_F(FileIndexTest, ResultArrayStartsAtSixteenAndDoubles) {
  for (int matches : {15, 16, 17, 31, 32}) {
    std::string description = "Root | index.htm\n";
    for (int i = 0; i < matches; ++i) description += "  Copy | same.htm\n";
    NavNodeList found = find(build(description), "same.htm");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.size(), matches);
    EXPECT_EQ(found.capacity(), matches < 16 ? 16 : matches < 32 ? 32 : 64);
    EXPECT_NE(found[matches - 1], nullptr);
    EXPECT_EQ(found[matches], nullptr);
  }
}

TEST_F(FileIndexTest, ReadsTheIndexAtTheDocumentedOffsets) {
  // An index written by hand: cell 38 holds list 1, whose count 2 lies at byte 1024 and whose
  // record numbers 5 and 9 follow. "abc" has hash 38, and so does "cab".
  NavFiles files = build(R"(Root | index.htm
  A | abc
  B | x
  C | abc
  D | cab
  E | y
  F | z
  G | ABC
)");
  // The cell for hash 38 starts at byte 38 x 4 = 152. Records 5 and 9 are C and G, named "abc" and
  // "ABC"; record 3, also "abc", is left out of the list and so not found, and "cab" shares the
  // bucket but no listed record carries its name.
  std::string index(1036, ' ');
  index.replace(152, 4, "1   ");
  index.replace(1024, 12, "2   5   9   ");
  writeFile(files.tch, index);
  EXPECT_EQ(records(find(files, "abc")), (std::vector<int32_t>{5, 9}));
  EXPECT_FALSE(find(files, "cab"));
  EXPECT_FALSE(find(files, "a"));  // hash 97: blank cell

  // Numbers may have blanks before them and end at a NUL.
  index.replace(152, 4, std::string(" 1\0z", 4));
  index.replace(1024, 12, std::string("  2 \0\0\0\0  6 ", 12));
  writeFile(files.tch, index);
  EXPECT_EQ(records(find(files, "cab")), (std::vector<int32_t>{6}));
}

TEST_F(FileIndexTest, DamagedIndexesGiveWhatCanBeRead) {
  NavFiles files = build("Root | index.htm\n  One | a\n  Two | a\n  Three | a\n");
  std::string good = readFile(files.tch);
  // Hash 97 puts the cell of "a" at byte 388; its list at 1024 holds count 3 and records 3, 4 and
  // 5.
  ASSERT_EQ(good.substr(388, 4), "1000");                // cell of "a"
  ASSERT_EQ(good.substr(1024, 16), "3000300040005000");  // count, records
  EXPECT_EQ(records(find(files, "a")), (std::vector<int32_t>{3, 4, 5}));

  // Each case damages the index one way and gives the records that can still be read: a cut list
  // keeps its whole numbers, a count larger than the list stops at the end of the file, and a
  // duplicate record number yields its node once, in the order it first appears.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<int32_t> found;
  } cases[] = {
      {"cut in the last record number", good.substr(0, 1038), {3, 4}},
      {"cut after the count", good.substr(0, 1028), {}},
      {"cut in the count", good.substr(0, 1026), {}},
      {"cut in the cells", good.substr(0, 390), {}},
      {"empty", "", {}},
      {"blank cell", std::string(good).replace(388, 4, "    "), {}},
      {"zero cell", std::string(good).replace(388, 4, "0000"), {}},
      {"cell past the end", std::string(good).replace(388, 4, "zzzz"), {}},
      {"blank count", std::string(good).replace(1024, 4, "    "), {}},
      {"count larger than the list", std::string(good).replace(1024, 4, "zzzz"), {3, 4, 5}},
      {"record 0, past the end, not a node",
       std::string(good).replace(1028, 12,
                                 "0000z000"
                                 "1000"),
       {}},
      {"a record listed twice: once", std::string(good).replace(1028, 4, "5000"), {5, 4}},
  };
  // Every case rewrites the index and looks up "a"; the list is false exactly when nothing is
  // found, and no case leaves the database open.
  for (const auto& c : cases) {
    writeFile(files.tch, c.bytes);
    NavNodeList found = find(files, "a");
    EXPECT_EQ(records(found), c.found) << c.what;
    EXPECT_EQ(static_cast<bool>(found), !c.found.empty()) << c.what;
    EXPECT_FALSE(NavDatabase::isOpen()) << c.what;
  }
}

// A missing index, a missing database or a root without the in-use flag all give an empty list and
// leave the database closed; a good pair still works afterwards.
TEST_F(FileIndexTest, MissingFilesGiveNothing) {
  NavFiles files = build("Root | index.htm\n  One | a\n");
  EXPECT_FALSE(NavDatabase::findByFile("a", files.nav, dir / "none.tch"));
  EXPECT_FALSE(NavDatabase::isOpen());
  EXPECT_FALSE(NavDatabase::findByFile("a", dir / "none.nav", files.tch));
  // A root that does not load.
  NavFiles unused = buildNavDatabase(dir.path(), "unused", "Root | a {flags=\\s}\n  One | a\n");
  EXPECT_FALSE(NavDatabase::findByFile("a", unused.nav, unused.tch));
  EXPECT_FALSE(NavDatabase::isOpen());
  EXPECT_TRUE(NavDatabase::findByFile("a", files.nav, files.tch));
}

// Release leaves the list empty and the caller owning the array and its nodes, which it frees one
// node at a time and then the array.
TEST_F(FileIndexTest, ReleaseHandsOverTheArray) {
  NavFiles files = build(pages);
  NavNodeList found = find(files, "guide/start.htm");
  NavNode** raw = found.release();
  EXPECT_FALSE(found);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw[0]->record, 4);
  EXPECT_EQ(raw[2], nullptr);
  for (int i = 0; raw[i] != nullptr; ++i) delete raw[i];
  delete[] raw;
}

}  // namespace
