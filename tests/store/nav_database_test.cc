// Tests of the navigation database: number codec, layouts, node loading, damaged files, the
// title search and the tag escaping of titles.
#include "store/nav_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <random>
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

// Each test leaves no database open for the next one.
class NavDatabaseTest : public ::testing::Test {
 protected:
  void TearDown() override { NavDatabase::close(); }
  NavFiles build(const std::string& description) {
    return buildNavDatabase(dir.path(), "nav", description);
  }
  TempDir dir;
};

NavNode loaded(int32_t record, int32_t slot = 0) {
  NavNode node(record, slot);
  node.load();
  return node;
}

TEST(NumberCodec, DecodesDigitsLeastSignificantFirst) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"1000", 1},      {"0100", 64}, {"A", 10}, {"0001", 262144}, {"))))", 16777215},
      {"   1", 262144}, {"1   ", 1},  {"@", 64}, {"?", 65},        {"01", 64},
      {"*", 0},         {"", 0},      {"z", 61}, {"(", 62},        {"a0a0", 36 + 36 * 4096},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeNumber64(c.text), c.value) << c.text;
  EXPECT_EQ(numberAlphabet.length(), 66);
}

TEST(NumberCodec, EncodesAsFewDigitsAsNeeded) {
  EXPECT_EQ(encodeNumber64(0), "0");
  EXPECT_EQ(encodeNumber64(63), ")");
  EXPECT_EQ(encodeNumber64(64), "01");
  EXPECT_EQ(encodeNumber64(16777215), "))))");
  EXPECT_EQ(encodeNumber64(16777216), "00001");
  for (uint32_t n : {1u, 10u, 4095u, 262144u, 123456u, 16777215u})
    EXPECT_EQ(decodeNumber64(encodeNumber64(n)), static_cast<int32_t>(n)) << n;
}

TEST(NavLayoutTest, RecordSizeIsRoundedUpToSixteen) {
  EXPECT_EQ(NavLayout::fromLengths(60, 100, 0).recordSize, 192);
  EXPECT_EQ(NavLayout::fromLengths(5, 0, 0).recordSize, 32);
  EXPECT_EQ(NavLayout::fromLengths(8, 12, 0).recordSize, 48);
  EXPECT_EQ(NavLayout::fromLengths(0, 0, 0).recordSize, 32);
  EXPECT_EQ(NavLayout::fromLengths(4, 1, 0).recordSize, 32);  // 32 exactly stays
  EXPECT_EQ(NavLayout::fromLengths(4, 2, 0).recordSize, 48);
}

TEST(NavLayoutTest, HeaderGivesLengthsAndPositions) {
  SharedString header = SharedString(std::string(26, 'x')) + "8000C000zzzz";
  NavLayout layout = NavLayout::fromHeader(header);
  EXPECT_EQ(layout.fileLength, 8);
  EXPECT_EQ(layout.titleLength, 12);
  EXPECT_EQ(layout.recordSize, 48);
  EXPECT_EQ(layout.parentPos, 2);
  EXPECT_EQ(layout.priorPos, 6);
  EXPECT_EQ(layout.nextPos, 10);
  EXPECT_EQ(layout.childPos, 14);
  EXPECT_EQ(layout.fileContinuationPos, 18);
  EXPECT_EQ(layout.titleContinuationPos, 22);
  EXPECT_EQ(layout.levelPos, 26);
  EXPECT_EQ(layout.filePos, 27);
  EXPECT_EQ(layout.titlePos, 35);
  NavLayout direct = NavLayout::fromLengths(8, 12, 0);
  EXPECT_EQ(std::memcmp(&layout, &direct, sizeof layout), 0);

  // A header shorter than its fields reads blanks, worth 0, past its end.
  EXPECT_EQ(NavLayout::fromHeader(SharedString(std::string(26, ' ')) + "8").recordSize, 48);
  EXPECT_EQ(NavLayout::fromHeader("").recordSize, 32);
  EXPECT_EQ(NavLayout::fromHeader("").titleLength, 0);
}

static_assert(std::size(navLayouts) == 129, "slots 0 to 128");

TEST(NavLayoutTest, TableIsZeroAtStart) {
  EXPECT_EQ(navLayouts[128].recordSize, 0);
  EXPECT_EQ(navLayouts[128].fileLength, 0);
}

constexpr const char* smallTree = R"(%L0 60
%L1 100
Root | root.htm
  Types | types.htm
    Tasks | tasks/index.htm
      First task | tasks/first.htm#top
    Concepts | concepts/index.htm
  Second
)";

TEST_F(NavDatabaseTest, OpenReadsHeaderAndLoadsRoot) {
  NavFiles files = build(smallTree);
  NavDatabase::hiddenRecord = 7;
  NavNode root = NavDatabase::open(files.nav, 0);
  EXPECT_TRUE(NavDatabase::isOpen());
  EXPECT_EQ(NavDatabase::navPath, SharedString(files.nav));
  EXPECT_EQ(NavDatabase::firstShownLevel, 3);
  EXPECT_EQ(NavDatabase::hiddenRecord, -1);
  EXPECT_EQ(navLayouts[0].fileLength, 60);
  EXPECT_EQ(navLayouts[0].titleLength, 100);
  EXPECT_EQ(navLayouts[0].recordSize, 192);

  EXPECT_EQ(root.record, 2);
  EXPECT_EQ(root.slot, 0);
  EXPECT_EQ(root.flags, 'A');
  EXPECT_EQ(root.title, "Root");
  EXPECT_EQ(root.file, "root.htm");
  EXPECT_EQ(root.level, 0);
  EXPECT_EQ(root.child, 3);
  EXPECT_EQ(root.next, 0);

  // Records lie at (n - 1) x 192: record 2 at byte 192, record 5 at byte 768.
  std::string bytes = readFile(files.nav);
  EXPECT_EQ(NavDatabase::readRecord(2, 0), SharedString(bytes.substr(192, 192)));
  EXPECT_EQ(NavDatabase::readRecord(5, 0), SharedString(bytes.substr(768, 192)));
  EXPECT_EQ(NavDatabase::readRecord(0, 0), "");
  EXPECT_EQ(NavDatabase::readRecord(99, 0), "");
  EXPECT_EQ(NavDatabase::recordCount(0), 7);

  NavNode types = loaded(3);
  EXPECT_EQ(types.title, "Types");
  EXPECT_EQ(types.parent, 2);
  EXPECT_EQ(types.prior, 0);
  EXPECT_EQ(types.next, 7);
  EXPECT_EQ(types.child, 4);
  EXPECT_EQ(types.level, 1);
  NavNode first = loaded(5);
  EXPECT_EQ(first.file, "tasks/first.htm#top");
  EXPECT_EQ(first.level, 3);
  NavNode concepts = loaded(6);
  EXPECT_EQ(concepts.prior, 4);
  EXPECT_EQ(loaded(7).file, "");

  NavDatabase::close();
  EXPECT_FALSE(NavDatabase::isOpen());
  EXPECT_EQ(navLayouts[0].recordSize, 192);  // a layout outlives the close
  NavNode after(3, 0);
  EXPECT_EQ(after.load(), 0);
}

TEST_F(NavDatabaseTest, SmallLayoutPlacesFieldsByLength) {
  NavFiles files = build("%L0 8\n%L1 12\nRoot | r.htm\n  Node | dir/a.htm {level=3}\n");
  NavNode root = NavDatabase::open(files.nav, 0);
  EXPECT_EQ(navLayouts[0].recordSize, 48);
  std::string bytes = readFile(files.nav);
  SharedString third = NavDatabase::readRecord(3, 0);
  EXPECT_EQ(third, SharedString(bytes.substr(96, 48)));
  EXPECT_EQ(third.substr(27, 8), "dir/a.ht");
  EXPECT_EQ(third.substr(35, 12), "Node        ");
  NavNode node = loaded(3);
  EXPECT_EQ(node.flags, 'Q');  // the last byte of the file name went on in record 4
  EXPECT_EQ(node.file, "dir/a.htm");
  EXPECT_EQ(node.title, "Node");
  EXPECT_EQ(node.level, 3);
}

TEST_F(NavDatabaseTest, FlagsChooseTheChainsThatAreRead) {
  // With 64-byte records: file field 12, title 20, continuation pieces of 55 bytes.
  const std::string longFile = "dir/a-long-file-name.htm";
  const std::string longTitle = "A title that is longer than twenty";
  const struct {
    const char* flags;
    int32_t loads;
    std::string title;
    std::string file;
  } cases[] = {
      {"A", 1, longTitle.substr(0, 20), longFile.substr(0, 12)},
      {"E", 1, longTitle, longFile.substr(0, 12)},
      {"Q", 1, longTitle.substr(0, 20), longFile},
      {"U", 1, longTitle, longFile},
      {"\\s", 0, "", ""},
      {"B", 0, "", ""},
  };
  for (const auto& c : cases) {
    NavFiles files = build("%L0 12\n%L1 20\nRoot | r.htm\n  " + longTitle + " | " + longFile +
                           " {flags=" + c.flags + "}\n");
    NavDatabase::open(files.nav, 0);
    NavNode node(3, 0);
    EXPECT_EQ(node.load(), c.loads) << c.flags;
    EXPECT_EQ(node.title, SharedString(c.title).trimmed()) << c.flags;
    EXPECT_EQ(node.file, SharedString(c.file)) << c.flags;
    if (c.loads == 0) {
      // Only the flags byte has changed.
      EXPECT_EQ(node.level, 0);
      EXPECT_EQ(node.parent, 0);
    }
  }
  EXPECT_EQ(loaded(3).flags, 'B');
}

TEST_F(NavDatabaseTest, ContinuationPiecesKeepTheirInnerBlanks) {
  // 48-byte records: title field 12, pieces of 39 bytes.
  NavFiles files = build("%L0 8\n%L1 12\nRoot | r.htm\n  Alpha\\cBeta\\cGamma\\s\\s\n");
  NavDatabase::open(files.nav, 0);
  NavNode node = loaded(3);
  EXPECT_EQ(node.flags, 'E');
  EXPECT_EQ(node.titleContinuation, 4);
  EXPECT_EQ(node.title, "Alpha" + std::string(7, ' ') + "Beta" + std::string(35, ' ') + "Gamma");
}

TEST_F(NavDatabaseTest, TextModeAndNulShapeTheRecordText) {
  // A CR LF pair reads as one LF, so the rest of the record shifts by one byte; a NUL ends the
  // record's text, so the fields after it read as blanks.
  NavFiles files = build(
      "%L0 8\n%L1 12\nRoot | r.htm\n  a\\r\\nb | x.htm\n  Cut here | y.htm\n%patch 4 38 \\x00\n");
  NavDatabase::open(files.nav, 0);
  NavNode crlf = loaded(3);
  EXPECT_EQ(crlf.title, "a\nb");
  EXPECT_EQ(NavDatabase::readRecord(3, 0).length(), 48);
  EXPECT_EQ(NavDatabase::readRecord(3, 0).last(), 'A');  // the first byte of record 4
  NavNode cut = loaded(4);
  EXPECT_EQ(cut.title, "Cut");
  EXPECT_EQ(cut.file, "y.htm");
}

TEST_F(NavDatabaseTest, DamagedFilesLoadWhatTheyHold) {
  // A header too short for its lengths: both read 0, and the root of 32-byte records fails.
  {
    std::string path = dir / "short.nav";
    writeFile(path, "header");
    NavNode root = NavDatabase::open(path, 0);
    EXPECT_TRUE(NavDatabase::isOpen());
    EXPECT_EQ(navLayouts[0].recordSize, 32);
    EXPECT_EQ(root.record, 2);
    EXPECT_EQ(root.title, "");
    EXPECT_EQ(root.flags, 0);
    EXPECT_EQ(root.child, 0);
  }
  {
    std::string path = dir / "empty.nav";
    writeFile(path, "");
    NavNode root = NavDatabase::open(path, 0);
    EXPECT_EQ(navLayouts[0].recordSize, 32);
    EXPECT_EQ(root.record, 2);
    EXPECT_EQ(root.title, "");
  }
  // A truncated last record loads with blanks past its end.
  {
    NavFiles files = build("%L0 8\n%L1 12\nRoot | r.htm\n  Cut title | c.htm\n%truncate -42\n");
    NavDatabase::open(files.nav, 0);
    NavNode node = loaded(3);
    EXPECT_EQ(NavDatabase::readRecord(3, 0).length(), 6);
    EXPECT_EQ(node.flags, 'A');
    EXPECT_EQ(node.parent, 2);
    EXPECT_EQ(node.level, -32);  // a blank
    EXPECT_EQ(node.title, "");
    EXPECT_EQ(NavDatabase::recordCount(0), 3);
  }
  // Links past the end of the file and a record without the in-use bit do not load.
  {
    NavFiles files = build("Root | r.htm\n  One | 1.htm {next=900}\n  Unused {flags=\\s}\n");
    NavNode root = NavDatabase::open(files.nav, 0);
    std::unique_ptr<NavNode> one = root.newChild();
    EXPECT_EQ(one->title, "One");
    std::unique_ptr<NavNode> past = one->newNext();
    EXPECT_EQ(past->record, 900);
    EXPECT_EQ(past->title, "");
    EXPECT_EQ(past->level, 0);
    NavNode unused(4, 0);
    EXPECT_EQ(unused.load(), 0);
    EXPECT_EQ(unused.flags, ' ');
    EXPECT_EQ(NavDatabase::checkLinks(root), "3 Next: 900\n");
  }
}

TEST_F(NavDatabaseTest, LoopingContinuationChainEnds) {
  // The continuation record of the title links to itself and says another piece follows.
  NavFiles files = build(
      "%L0 8\n%L1 12\nRoot | r.htm\n  A title longer than twelve\n%patch 4 1 D\n"
      "%patch-number 4 6 4\n");
  NavDatabase::open(files.nav, 0);
  EXPECT_EQ(loaded(3).title, "A title longer than twelve");  // the piece once
}

TEST_F(NavDatabaseTest, AContinuationPieceExtendsOneField) {
  // One's title continues in record 5; Two's title chain and One's file chain enter it too.
  NavFiles files = build(
      "%L0 8\n%L1 12\nRoot | r.htm\n  One with a long title | one.htm\n"
      "  Two | two.htm {flags=U tcont=5 fcont=5}\n");
  NavDatabase::open(files.nav, 0);
  NavNode one = loaded(3);
  EXPECT_EQ(one.title, "One with a long title");
  NavNode two = loaded(4);
  EXPECT_EQ(two.title, "Two");
  EXPECT_EQ(two.file, "two.htm");
  EXPECT_EQ(loaded(3).title, one.title);  // loaded again, the node keeps its piece
  // A fresh open forgets who read what: the field read first owns the piece.
  NavDatabase::open(files.nav, 0);
  two = loaded(4);
  EXPECT_EQ(two.title, "Two         ong title");
  EXPECT_EQ(two.file, "two.htm");
  EXPECT_EQ(loaded(3).title, "One with a l");
}

TEST_F(NavDatabaseTest, FailedOpenLeavesNoFile) {
  NavFiles files = build(smallTree);
  NavDatabase::open(files.nav, 0);
  SharedString missing = SharedString(dir.path()) + "\\none.nav";
  NavDatabase::hiddenRecord = 5;
  NavNode root = NavDatabase::open(missing, 0);
  EXPECT_FALSE(NavDatabase::isOpen());
  EXPECT_EQ(root.title, "Could not open database " + missing);
  EXPECT_EQ(root.record, 0);
  EXPECT_EQ(root.flags, 0);
  EXPECT_EQ(root.level, 0);
  EXPECT_EQ(root.file, "");
  EXPECT_EQ(NavDatabase::hiddenRecord, 5);
  EXPECT_EQ(NavDatabase::firstShownLevel, 3);
  EXPECT_EQ(NavDatabase::navPath, missing);
  EXPECT_EQ(navLayouts[0].recordSize, 128);
  NavDatabase::close();
  NavNode node(2, 0);
  EXPECT_EQ(node.load(), 0);
  EXPECT_EQ(NavDatabase::open(dir.path(), 0).title, "Could not open database " + dir.path());
}

TEST_F(NavDatabaseTest, WindowsFormPathOpens) {
  NavFiles files = build(smallTree);
  SharedString path(files.nav);
  path.translate('/', '\\');
  EXPECT_EQ(NavDatabase::open(path, 0).title, "Root");
}

TEST_F(NavDatabaseTest, NodeHelpersFollowLinks) {
  NavFiles files = build(smallTree);
  NavNode root = NavDatabase::open(files.nav, 0);
  std::unique_ptr<NavNode> types = root.newChild();
  EXPECT_EQ(types->record, 3);
  EXPECT_EQ(types->newNext()->title, "Second");
  EXPECT_EQ(types->newParent()->title, "Root");
  EXPECT_EQ(types->newChild()->newNext()->newPrior()->title, "Tasks");
  std::unique_ptr<NavNode> none = types->newPrior();
  EXPECT_EQ(none->record, 0);
  EXPECT_EQ(none->title, "");

  NavNode node(0);
  EXPECT_EQ(node.slot, 0);
  EXPECT_EQ(node.loadRecord(0), 0);
  EXPECT_EQ(node.loadRecord(6), 1);
  EXPECT_EQ(node.title, "Concepts");
  EXPECT_EQ(node.record, 6);
  EXPECT_EQ(NavDatabase::checkLinks(root), "");
}

TEST_F(NavDatabaseTest, WriteRecordReplacesOneRecord) {
  NavFiles files = build("%L0 8\n%L1 12\nRoot | r.htm\n  Old | old.htm\n  Next | n.htm\n");
  NavDatabase::open(files.nav, 0);
  NavNode old = loaded(3);
  SharedString text = NavDatabase::readRecord(3, 0);
  text.replaceAt(27, 8, "new.htm ");
  text.replaceAt(35, 12, "New title   ");
  EXPECT_EQ(NavDatabase::writeRecord(3, text + "spill", 0), 1);
  EXPECT_EQ(loaded(3).title, "New title");
  EXPECT_EQ(loaded(3).file, "new.htm");
  EXPECT_EQ(loaded(4).title, "Next");
  EXPECT_EQ(readFile(files.nav).size(), 4u * 48);
  // A short text is filled out with blanks to the record size.
  EXPECT_EQ(NavDatabase::writeRecord(3, "A", 0), 1);
  EXPECT_EQ(NavDatabase::readRecord(3, 0), SharedString("A") + std::string(47, ' '));
  EXPECT_EQ(NavDatabase::writeRecord(0, text, 0), 0);
  NavDatabase::close();
  EXPECT_EQ(NavDatabase::writeRecord(3, text, 0), 0);
}

// The search exactly as the recursion that defines its order, for comparison.
int32_t referenceSearch(const NavNode& node, const SharedString& title, int deep) {
  if (node.level > 2) return 0;
  if (node.title == title) return node.record;
  int32_t found = 0;
  auto searchLink = [&](int32_t link, int linkDeep) {
    if (found != 0 || link == 0) return;
    found = referenceSearch(loaded(link, node.slot), title, linkDeep);
  };
  searchLink(node.next, 0);
  if (deep) {
    searchLink(node.child, 0);
    searchLink(node.next, 1);
    searchLink(node.child, 1);
  }
  return found;
}

TEST_F(NavDatabaseTest, TitleSearchFollowsTheLevelsOrder) {
  NavFiles files = build(R"(Root | r.htm
  Books
    Same | a1.htm
    Grand | a2.htm
      Too deep | deep.htm
  Same | b.htm
    Same | b1.htm
  Last
    Only here | c1.htm
)");
  NavNode root = NavDatabase::open(files.nav, 0);
  // The second level-1 node comes before the grandchild of the first one.
  EXPECT_EQ(root.findByTitle("Same", 1), 7);
  EXPECT_EQ(loaded(3).findByTitle("Same", 1), 7);
  EXPECT_EQ(loaded(4).findByTitle("Same", 1), 4);
  EXPECT_EQ(root.findByTitle("Only here", 1), 10);
  EXPECT_EQ(root.findByTitle("Grand", 1), 5);
  EXPECT_EQ(root.findByTitle("Too deep", 1), 0);
  EXPECT_EQ(root.findByTitle("Root", 1), 2);
  EXPECT_EQ(root.findByTitle("Nowhere", 1), 0);
  // Without the deep flag only the node and its following siblings count.
  EXPECT_EQ(loaded(3).findByTitle("Last", 0), 9);
  EXPECT_EQ(loaded(3).findByTitle("Grand", 0), 0);
  // A level-3 node ends its branch even when its own title matches.
  EXPECT_EQ(loaded(6).findByTitle("Too deep", 1), 0);
}

TEST_F(NavDatabaseTest, TitleSearchMatchesTheDefiningOrderOnRandomTrees) {
  std::mt19937 random(20240611);
  const char* titles[] = {"x", "y", "z", "w"};
  for (int round = 0; round < 4; ++round) {
    // Levels that mostly follow the depth but now and then jump, so that level-3 nodes cut
    // branches in odd places.
    std::string description = "%L0 8\n%L1 12\n";
    int depth = 0;
    const int nodes = 30;
    for (int i = 0; i < nodes; ++i) {
      if (i > 0) depth = std::uniform_int_distribution<int>(1, std::min(depth + 1, 4))(random);
      int level = std::uniform_int_distribution<int>(0, 5)(random) == 0
                      ? std::uniform_int_distribution<int>(0, 3)(random)
                      : depth;
      description += std::string(2 * static_cast<size_t>(depth), ' ') + titles[random() % 4] +
                     " | f.htm {level=" + std::to_string(level) + "}\n";
    }
    NavFiles files = build(description);
    NavDatabase::open(files.nav, 0);
    for (int32_t start = 2; start < nodes + 2; ++start) {
      NavNode node = loaded(start);
      for (const char* title : titles)
        for (int deep : {0, 1})
          ASSERT_EQ(node.findByTitle(title, deep), referenceSearch(node, title, deep))
              << "round " << round << " start " << start << " title " << title << " deep " << deep
              << "\n"
              << description;
    }
  }
}

TEST_F(NavDatabaseTest, TitleSearchEndsOnLoopingLinks) {
  // Siblings that link back to the first one, and a child that is its own parent's sibling.
  NavFiles files = build(R"(Root | r.htm
  One
    Kid {next=4}
  Two {next=3}
  Three {child=2 level=1}
)");
  NavNode root = NavDatabase::open(files.nav, 0);
  EXPECT_EQ(root.findByTitle("Nowhere", 1), 0);
  EXPECT_EQ(root.findByTitle("Two", 1), 5);
  EXPECT_EQ(loaded(5).findByTitle("Root", 1), 0);  // Two's next loops back to One
  EXPECT_EQ(loaded(6).findByTitle("Nowhere", 1), 0);
}

TEST_F(NavDatabaseTest, TitleSearchOverAHundredThousandSiblings) {
  std::string description = "%L0 12\n%L1 20\nRoot\n  Types\n";
  const int siblings = 100000;
  for (int i = 1; i <= siblings; ++i) description += "    Sibling " + std::to_string(i) + "\n";
  NavFiles files = build(description);
  NavNode root = NavDatabase::open(files.nav, 0);
  EXPECT_EQ(root.findByTitle("Sibling 100000", 1), siblings + 3);
  EXPECT_EQ(root.findByTitle("No such title", 1), 0);
}

TEST(EscapeDisallowedTags, KeepsOnlyEmphasisTags) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"Plain title", "Plain title"},
      {"<B>Bold</B> title", "<B>Bold</B> title"},
      {"<strong>s</strong><em>e</em><var>v</var><i>i</i><tt>t</tt><samp>s</samp>",
       "<strong>s</strong><em>e</em><var>v</var><i>i</i><tt>t</tt><samp>s</samp>"},
      {"a < b", "a &lt; b"},
      {"a < b < c", "a &lt; b &lt; c"},
      {"<b>x</b> and < then <i", "<b>x</b> and &lt; then &lt;i"},
      {"x < y <i>z</i>", "x &lt; y <i>z</i>"},
      {"<b class=k>x</b>", "&lt;b class=k>x</b>"},
      {"<p>one<p>two", "&lt;p>one&lt;p>two"},
      {"< b>", "&lt; b>"},
      {"<>", "&lt;>"},
      {"<<b>x", "&lt;<b>x"},
      {"<b><", "<b>&lt;"},
      {"<STRONG>x</Strong>", "<STRONG>x</Strong>"},
      {"<strongest>", "&lt;strongest>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SharedString text(c.text);
    escapeDisallowedTags(text);
    EXPECT_EQ(text, c.escaped) << c.text;
  }
}

// The escaping as its rule reads, one "<" at a time in place: the reference for random titles.
std::string referenceEscape(std::string text) {
  const std::string allowed = allowedTitleTags.str();
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
    size_t close = text.find('>', open);
    if (close == std::string::npos) {
      for (size_t at = open; (at = text.find('<', at)) != std::string::npos;)
        text.replace(at, 1, "&lt;");
      return text;
    }
    std::string tag = text.substr(open, close - open + 1);
    for (char& c : tag) c = lowerChar(c);
    if (allowed.find(tag) == std::string::npos) text.replace(open, 1, "&lt;");
  }
  return text;
}

TEST(EscapeDisallowedTags, AgreesWithTheRuleOnRandomTitles) {
  std::mt19937 random(7);
  const std::string alphabet = "<>/biBIsx ";
  for (int round = 0; round < 5000; ++round) {
    std::string title(random() % 24, ' ');
    for (char& c : title) c = alphabet[random() % alphabet.size()];
    SharedString text(title);
    escapeDisallowedTags(text);
    ASSERT_EQ(text.str(), referenceEscape(title)) << title;
  }
}

TEST(EscapeDisallowedTags, TakesLinearTime) {
  // Many "<" that one far ">" closes: each tag runs to the end of the title. The CPU time of a
  // title ten times as long is near ten times, not a hundred (best of three runs each).
  auto cost = [](size_t pairs) {
    std::string title;
    for (size_t i = 0; i < pairs; ++i) title += "<i";
    title += ">";
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      SharedString text(title);
      std::clock_t start = std::clock();
      escapeDisallowedTags(text);
      best = std::min(best, double(std::clock() - start));
      EXPECT_EQ(text.str().size(), title.size() + 3 * (pairs - 1));  // the last "<i>" stays
    }
    return std::max(best, 1.0);
  };
  EXPECT_LT(cost(500'000) / cost(50'000), 30.0);
}

}  // namespace
