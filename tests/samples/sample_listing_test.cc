// listSampleDirectory: the rows of a sample folder, the legends and the working directory.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "pages/sample_rows.h"
#include "pages/tree_rows.h"
#include "platform/directory.h"
#include "request/request.h"
#include "store/nav_database.h"
#include "tests/support/testing.h"

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A navigation node for the listing. Across these tests the rows come out at depth level − 1; for
// example, level 4 gives depth 3 and level 5 gives depth 4. The file "~name" names a folder under
// samplesDir.
NavNode folderNode(int32_t record, int32_t level, const char* file) {
  NavNode node(record, 0);
  node.level = level;
  node.file = file;
  return node;
}

// SetUp saves the working directory so tests can check that a listing leaves it as it was. It
// points the catalog at a file that does not exist, so the default legends are used, and it makes
// samplesDir the temporary directory with a trailing "\".
class SampleListing : public ::testing::Test {
 protected:
  void SetUp() override {
    getWorkingDirectory(saved);
    globalConfig = Config();
    globalConfig.catalogName = "no-such-catalog.cat";
    globalConfig.samplesDir = SharedString(dir.path()) + "\\";
    Request::parse("/w/db/ExpandH/57/57/0", "");  // six "/": links climb three levels
    NavDatabase::firstShownLevel = 3;             // as every open of a database sets it
    // startRows is paired with releaseRows in TearDown. Rows from every call within one test pile
    // up in the same table, which is why the last test counts 1, 2 and then 3 rows.
    NavTree::startRows();
  }
  void TearDown() override {
    NavTree::releaseRows();
    changeDirectory(saved);
    globalConfig = Config();
  }
  SharedString workingDirectory() {
    SharedString here;
    getWorkingDirectory(here);
    return here;
  }

  TempDir dir;
  SharedString saved;
};

}  // namespace

TEST_F(SampleListing, RowsOfTheFolderSortedByExtension) {
  for (const char* name : {"hello.cpp", "MAIN.H", "main.hxx", "notes.", "readme.htm"})
    writeFile(dir / "samples/hello/" + name, "x");
  // The depth starts at 1 so that the check after the call shows it being raised to the depth of
  // the rows.
  NavTree::deepestRowDepth = 1;
  listSampleDirectory(folderNode(57, 4, "~samples\\hello"), 0);
  EXPECT_EQ(workingDirectory(), saved);
  EXPECT_EQ(NavTree::deepestRowDepth, 3);
  // The second argument 0 keeps every file, so five files give five rows.
  ASSERT_EQ(NavTree::treeRowCount, 5);
  struct Expected {
    const char* name;
    RowKind kind;
  };
  // Keys: (empty), cpp, H, htm, hxx.
  const Expected expected[] = {{"notes.", rowDocument},
                               {"hello.cpp", rowCppFile},
                               {"MAIN.H", rowHFile},
                               {"readme.htm", rowDocument},
                               {"main.hxx", rowDocument}};
  for (int i = 0; i < 5; ++i) {
    const TreeRow& row = NavTree::treeRows[static_cast<size_t>(i)];
    std::string name = expected[i].name;
    EXPECT_EQ(row.kind, expected[i].kind) << name;
    EXPECT_EQ(row.record, 0);
    EXPECT_EQ(row.targetRecord, 0);
    EXPECT_EQ(row.depth, 3);
    // The link climbs "../../../" because of the six-slash request in SetUp. It names record 57
    // and gives the folder after "$", without its "~".
    EXPECT_EQ(row.html.str(), "<a target=\"content\" href=\"../../../Show/57/" + name +
                                  "$samples\\hello\">" + name + "</a>");
  }
  // Every call loads the legends; without a catalog they are the defaults.
  EXPECT_EQ(qcfLegend, ".qcf Configuration File");
  EXPECT_EQ(cppLegend, ".cpp Source File");
  EXPECT_EQ(hppLegend, ".hpp Header File");
  EXPECT_EQ(hLegend, ".h Header File");
  EXPECT_EQ(exeDllLegend, ".exe/.dll Executable File");
}

// When the second argument is 1, every name here that contains "readme", in any case, is left out.
// That includes "oldreadme.htm" and the ".html" ending; only a.cpp remains.
TEST_F(SampleListing, SkipsReadmePagesWhenAsked) {
  for (const char* name : {"README.HTM", "oldreadme.htm", "readme.html", "a.cpp"})
    writeFile(dir / "hello/" + name, "x");
  // Parsing again replaces the climb depth, so the link here has no "../" at all.
  Request::parse("w/db/Expand/5", "");  // three "/" or fewer: no climbing
  listSampleDirectory(folderNode(5, 3, "~hello"), 1);
  ASSERT_EQ(NavTree::treeRowCount, 1);
  EXPECT_EQ(NavTree::treeRows[0].html.str(),
            "<a target=\"content\" href=\"Show/5/a.cpp$hello\">a.cpp</a>");
}

// The folder does not exist, so a single document row holds the text "Directory not found".
// deepestRowDepth follows the depth of that row, which is 5 − 1 = 4.
TEST_F(SampleListing, AMissingFolderGivesOneRowAndRaisesTheDepth) {
  listSampleDirectory(folderNode(9, 5, "~nowhere"), 0);
  EXPECT_EQ(workingDirectory(), saved);
  EXPECT_EQ(NavTree::deepestRowDepth, 4);
  ASSERT_EQ(NavTree::treeRowCount, 1);
  EXPECT_EQ(NavTree::treeRows[0].kind, rowDocument);
  EXPECT_EQ(NavTree::treeRows[0].depth, 4);
  EXPECT_EQ(NavTree::treeRows[0].html.str(), "Directory not found");
}

TEST_F(SampleListing, AnEmptySamplesDirectoryIsTheWorkingDirectory) {
  writeFile(dir / "rel/x.h", "x");
  writeFile(dir / "x.cpp", "x");
  ASSERT_EQ(changeDirectory(dir.path()), SystemResult::ok);
  SharedString here = workingDirectory();
  // With an empty samplesDir, "~rel" is resolved against the working directory that was just set,
  // and the listing returns to that directory afterwards.
  globalConfig.samplesDir = "";
  listSampleDirectory(folderNode(5, 3, "~rel"), 0);
  EXPECT_EQ(workingDirectory(), here);
  ASSERT_EQ(NavTree::treeRowCount, 1);
  EXPECT_EQ(NavTree::treeRows[0].kind, rowHFile);
  // "~" alone lists the samples directory itself; here no directory at all, so none is found.
  listSampleDirectory(folderNode(5, 3, "~"), 0);
  ASSERT_EQ(NavTree::treeRowCount, 2);
  EXPECT_EQ(NavTree::treeRows[1].html.str(), "Directory not found");
  // With samplesDir restored, "~" lists the temporary directory. The third call adds exactly one
  // row, a cpp row for x.cpp, and the subdirectory rel adds no row.
  globalConfig.samplesDir = SharedString(dir.path()) + "\\";
  listSampleDirectory(folderNode(5, 3, "~"), 0);
  ASSERT_EQ(NavTree::treeRowCount, 3);
  EXPECT_EQ(NavTree::treeRows[2].kind, rowCppFile);
}
