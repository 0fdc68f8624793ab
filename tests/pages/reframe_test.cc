// The frameset pages of the information types, rewritten for the request.
#include "pages/reframe.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "request/request.h"
#include "tests/support/doc_set.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// The page start that each message body in NoTypeOrNoFramesetGivesAMessage is compared against,
// with the message text following it directly.
const std::string head =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";

// A tasks frameset as the documentation writes them: tree, banner and main frame.
const std::string tasksFrameset =
    "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"Expand/root/Tasks\">"
    "<frameset rows=\"60,*\"><frame name=\"banner\" src=\"hgpban.htm\">"
    "<frame name=\"content\" src=\"hgmain.htm\"></frameset></frameset></html>";

// Each test runs against a documentation archive built in a fresh temporary directory. SetUp
// points the global configuration at that archive and TearDown puts the saved configuration back,
// so no test carries its settings into the next.
class Reframe : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = globalConfig;
    // The tests reach these pages as follows: letter t gives hgproc.htm, c gives hgcon.htm, g
    // gives hgtut.htm, r gives hgref.htm, and a gde folder gives hgguide.htm. Letter s asks for
    // hgsamp.htm, which is not among them.
    std::map<std::string, std::string> members = {
        {"hgproc.htm", tasksFrameset},
        {"hgcon.htm",
         "<frame src=\"Expand/root/Concepts\"><frame src=\"hgmain2.htm\">"
         "<frame src=\"hgmain3.htm\"><frame src=\"hgmain2.htm\">"
         "<frame src=\"hgcban.htm\"><frame src=\"hgxban.htm\">"},
        {"hgtut.htm",
         "<frame src=\"Expand/root/Tutorial\"><frame src=\"tutorial/g1main.htm\">"
         "<frame src=\"hggsban.htm\">"},
        {"hgref.htm", "<frame src=\"Expand/root/Reference\">hgmain"},
        {"hgguide.htm", "<frame src=\"Expand/root/Guide\"><frame src=\"verylongname_ban.htm\">"},
    };
    makeDocArchive(dir_ / "docs", members, dir_ / "docs.zip");
    // The root keeps its trailing slash, and the archive name is joined to it; the catalog name
    // matches no file that the test writes.
    globalConfig.docRoot = dir_.path() + "/";
    globalConfig.zipName = "docs.zip";
    globalConfig.catalogName = "no-such-catalog.cat";
  }
  void TearDown() override { globalConfig = saved_; }

  // Parses the path and form data as a request arrives, runs the handler with the given letter,
  // and returns the request so that its target, node and body can be checked.
  static Request reframe(const char* path, char letter = 'o', const char* data = "") {
    Request request = Request::parse(path, data);
    handleReframe(request, letter);
    return request;
  }

  TempDir dir_;
  Config saved_;
};

}  // namespace

// The number word 12 fills both slots of the tree link. The banner and main frame climb ../../../
// to reach ExtractNF, which is one level for each of the two words after the number plus one.
TEST_F(Reframe, TasksFramesetForSixPathWords) {
  Request r = reframe("/w/db/Reframet/12/tasks/t1.htm");
  EXPECT_EQ(r.target.str(), "_top");
  EXPECT_EQ(r.body.str(),
            "<html><frameset cols=\"30%,*\"><frame name=\"nav\" "
            "src=\"../ExpandH/12/12/0#current\"><frameset rows=\"60,*\">"
            "<frame name=\"banner\" src=\"../../../ExtractNF/0/hgpban.htm\">"
            "<frame name=\"content\" src=\"../../../ExtractNF/0/tasks/t1.htm\">"
            "</frameset></frameset></html>");

  r = reframe("/w/db/Reframet/0/tasks/t1.htm");
  EXPECT_NE(r.body.find("src=\"../Expand/root/Tasks\""), 0);
}

// The climb is one ../ more than the number of words after the number word, so 1/t1.htm gives two
// and 1/a/b/c/t1.htm gives five. A backslash separates words like a slash and comes out as one,
// and m=sec after a blank ends up as #sec after the file.
TEST_F(Reframe, ClimbFollowsTheWordsBackslashesAndAnchor) {
  struct Case {
    const char* path;
    const char* file;  // the file as page extraction leaves it; empty: as parsed
    const char* mainFrame;
  } cases[] = {
      {"/w/db/Reframet/1/t1.htm", "", "../../ExtractNF/0/t1.htm"},
      {"/w/db/Reframet/1/a/b/c/t1.htm", "", "../../../../../ExtractNF/0/a/b/c/t1.htm"},
      {"/w/db/Reframet/1/a\\b/t1.htm", "", "../../../ExtractNF/0/a/b/t1.htm"},
      {"/w/db/Reframet/1/a/t1.htm m=sec", "a/t1.htm", "../../../ExtractNF/0/a/t1.htm#sec"},
  };
  for (const Case& c : cases) {
    Request request = Request::parse(c.path, "");
    // Only the anchor case overrides the parsed file, using the form that page extraction leaves.
    if (*c.file) request.file = c.file;
    handleReframe(request, 'o');
    EXPECT_NE(request.body.find(std::string("src=\"") + c.mainFrame + "\""), 0)
        << c.path << "\n"
        << request.body.str();
  }
}

// In the concepts and tutorial cases the tree link climbs one level, ../ExpandH/5, for the folder
// word between the number and the file.
TEST_F(Reframe, LetterFromTheOpWordOrThePath) {
  struct Case {
    const char* path;
    char letter;
    const char* expectedStart;
  } cases[] = {
      {"/w/db/Reframe/5/TASKS/t1.htm", 'o', "<html><frameset"},
      {"/w/db/Reframe/5/Concepts/c1.htm", 'o', "<frame src=\"../ExpandH/5"},
      {"/w/db/Reframe/5/tutorial/x.htm", 'o', "<frame src=\"../ExpandH/5"},
      {"/w/db/reframet/5/tasks/t1.htm", 'o', "<html><frameset"},  // small t: from the path
      {"/w/db/Reframec/5/tasks/t1.htm", 't', "<frame src=\"../ExpandH/5"},  // op word wins
      {"/w/db/Extract/5/any.htm", 't', "<html><frameset"},                  // from page extraction
  };
  for (const Case& c : cases) {
    Request r = reframe(c.path, c.letter);
    EXPECT_TRUE(r.body.startsWith(c.expectedStart)) << c.path << "\n" << r.body.str();
  }
}

// Both failures target _top and HTML-escape the file in the message. An upper-case TUTORIAL folder
// gives no type, even though TASKS was accepted above.
TEST_F(Reframe, NoTypeOrNoFramesetGivesAMessage) {
  Request r = reframe("/w/db/Reframe/5/TUTORIAL/<b>.htm");
  EXPECT_EQ(r.target.str(), "_top");
  EXPECT_EQ(r.body.str(), head + "Could not determine info type of TUTORIAL/&lt;b&gt;.htm");

  r = reframe("/w/db/reframeu/5/misc/x.htm");
  EXPECT_EQ(r.body.str(), head + "Could not determine info type of misc/x.htm");

  // Letter s maps to hgsamp.htm, which the archive lacks, so the message names that frameset file.
  r = reframe("/w/db/Reframes/5/samples/x.htm");
  EXPECT_EQ(r.target.str(), "_top");
  EXPECT_EQ(r.body.str(), head + "The required frameset file hgsamp.htm could not be found");
}

// Without a path, the node comes from the file's folder, tasks giving Tasks and gde giving Guides,
// and the tree link starts at ExpandH with no climb.
TEST_F(Reframe, PathTypeNamesAnEmptyNode) {
  Request r = reframe("", 'o', "op=Reframe file=tasks/t1.htm");
  EXPECT_EQ(r.node.str(), "Tasks");
  EXPECT_NE(r.body.find("src=\"ExpandH/Tasks/Tasks/0#current\""), 0) << r.body.str();
  r = reframe("", 'o', "op=Reframe file=gde/b1.htm");
  EXPECT_EQ(r.node.str(), "Guides");
  // Only the first 12 characters of a banner reference are the reference; its tail stays.
  EXPECT_EQ(r.body.str(),
            "<frame src=\"ExpandH/Guides/Guides/0#current\">"
            "<frame src=\"../../ExtractNF/0/verylongname_ban.htm\">");
}

// Both hgmain2.htm frames become the requested file and hgmain3.htm is left alone. Of the two
// banners, only the first, hgcban.htm, is redirected into the archive.
TEST_F(Reframe, NumberedMainFramesAndTheFirstBannerOnly) {
  Request r = reframe("/w/db/Reframec/5/c1.htm");
  EXPECT_EQ(r.body.str(),
            "<frame src=\"ExpandH/5/5/0#current\"><frame src=\"../../ExtractNF/0/c1.htm\">"
            "<frame src=\"hgmain3.htm\"><frame src=\"../../ExtractNF/0/c1.htm\">"
            "<frame src=\"../../ExtractNF/0/hgcban.htm\"><frame src=\"hgxban.htm\">");
}

// The tutorial start page tutorial/g1main.htm is replaced whole by the requested g2.htm, folder
// included.
TEST_F(Reframe, TutorialStartPageAndMainFrameAtTheEnd) {
  Request r = reframe("/w/db/Reframeg/5/g2.htm");
  EXPECT_EQ(r.body.str(),
            "<frame src=\"ExpandH/5/5/0#current\"><frame src=\"../../ExtractNF/0/g2.htm\">"
            "<frame src=\"../../ExtractNF/0/hggsban.htm\">");
  // "hgmain" at the very end: the body grows by a blank and nothing is replaced.
  r = reframe("/w/db/Reframer/5/r1.htm");
  EXPECT_EQ(r.body.str(), "<frame src=\"ExpandH/5/5/0#current\">hgmain ");
}

// The quotes in the number word and the ampersand and angle brackets in the file come out as
// entities in both frame links.
TEST_F(Reframe, RequestTextIsEscaped) {
  Request request = Request::parse("/w/db/Reframet/\"x\"/tasks/a&b<i>.htm", "");
  handleReframe(request, 'o');
  EXPECT_NE(request.body.find("src=\"../ExpandH/&quot;x&quot;/&quot;x&quot;/0#current\""), 0)
      << request.body.str();
  EXPECT_NE(request.body.find("src=\"../../../ExtractNF/0/tasks/a&amp;b&lt;i&gt;.htm\""), 0)
      << request.body.str();
}
