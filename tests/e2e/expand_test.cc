// The expand operation end to end: the tree page of a database built from a description, with
// sample folders made in the test.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

const std::string header = "Window-target: nav\r\nContent-Type: text/html\r\n\r\n";
const std::string pageStart = "<body bgcolor=\"#FFFFFF\">";
const std::string tableStart = "<table border=0 cellspacing=0 cellpadding=0>";
const std::string font = "<font face=\"Arial,Helvetica\" size=\"2\">";
const std::string rowEnd = "</font></td></tr>\n";

std::string spacer(int deepest) {
  return "\n      <tr><td colspan=" + std::to_string(deepest) +
         "></td><td><table cellspacing=0 cellpadding=0 width=" + std::to_string(150 - 5 * deepest) +
         "><tr><td></td></tr></table></table></body>";
}

// A documentation root with a navigation database, a samples directory and a catalog, and
// runs of the program as edition qnczolv against them.
class TreeSite {
 public:
  TreeSite() {
    makeDirectories(dir / "doc");
    makeDirectories(dir / "samples");
  }

  void database(const std::string& description) {
    buildNavDatabase(dir / "doc", "qncpp", description);
  }

  // A catalog of the edition's name with the given messages of set 1.
  void catalog(const std::string& messages) {
    buildCatalog(dir.path(), "qnccgi.cat", "$quote \"\n$set 1\n" + messages);
    withCatalog = true;
  }

  RunResult expand(const std::string& pathInfo) {
    ProgramRun run;
    run.argv0 = "qnczolv";
    run.env = {{"REQUEST_METHOD", "GET"},
               {"PATH_INFO", pathInfo},
               {"HTML_DOC_ROOT", dir / "doc/"},
               {"SAMPLE_ROOT", dir / "samples/"}};
    if (withCatalog) run.env["NLSPATH"] = dir / "%N";
    run.workingDirectory = dir.path();
    return runProgram(run);
  }

  // The body of a tree page answered in the frame "nav", with its line ends as the page
  // wrote them.
  std::string page(const std::string& pathInfo) {
    RunResult r = expand(pathInfo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.output.substr(0, header.size()), header);
    std::string body = r.output.substr(std::min(header.size(), r.output.size()));
    std::string lf;
    for (size_t i = 0; i < body.size(); ++i)
      if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) lf += body[i];
    EXPECT_EQ(crlf(lf), body);
    return lf;
  }

  TempDir dir;
  bool withCatalog = false;
};

// One line per row of a tree page: depth, icon image, and the label with its tags removed,
// e.g. "2 ngdoc B1".
std::vector<std::string> rowsOf(const std::string& page) {
  std::vector<std::string> rows;
  static const std::regex image("/(ng[a-z]+)\\.gif");
  static const std::regex tag("<[^>]*>");
  size_t at = page.find("<tr valign=top>");
  while (at != std::string::npos) {
    size_t end = page.find(rowEnd, at);
    std::string row = page.substr(at, end - at);
    int depth = 1;
    for (size_t p = row.find("<td>&nbsp;</td>"); p != std::string::npos;
         p = row.find("<td>&nbsp;</td>", p + 1))
      ++depth;
    std::smatch icon;
    std::regex_search(row, icon, image);
    std::string label = row.substr(row.find(font) + font.size());
    rows.push_back(std::to_string(depth) + " " + icon[1].str() + " " +
                   std::regex_replace(label, tag, ""));
    at = page.find("<tr valign=top>", end);
  }
  return rows;
}

// The label HTML of the row whose label text is `text`.
std::string labelOf(const std::string& page, const std::string& text) {
  size_t at = 0;
  while ((at = page.find(font, at)) != std::string::npos) {
    at += font.size();
    std::string label = page.substr(at, page.find(rowEnd, at) - at);
    if (std::regex_replace(label, std::regex("<[^>]*>"), "") == text) return label;
  }
  return "(no row " + text + ")";
}

using Rows = std::vector<std::string>;

}  // namespace

// A small tree, byte for byte: a path through two levels, a collapsed node, the current
// document, the anchors two rows ahead and the replacements of the request's values.
TEST(ExpandPage, WritesTheTreeByteForByte) {
  TreeSite site;
  site.database(
      "%base-level 2\n"
      "Part | part.htm\n"
      "  A <b>%Database%</b> <p> | a.htm\n"
      "  B | dir/b.htm\n"
      "    B1 | dir/b1.htm\n"
      "  C | @c.htm?op=Expand+x\n"
      "    C1 | c1.htm\n");
  // The catalog's arrow texts are not read: no message page opened the catalog.
  site.catalog("36 \"Open\"\n37 \"Close\"\n");
  RunResult r = site.expand("/w/d%3Cb%3E/ExpandH/5/dir/b1.htm/frame=%22t");
  const std::string images = "../../../../Extract/0/images";
  const std::string doc = "<img border=0 width=14 height=14 src=\"" + images + "/ngdoc.gif\">";
  std::string page =
      pageStart + "<a name=\"3\"><a name=\"4\">" + tableStart +
      // A: a document; the anchor of B1, two rows below.
      "<tr valign=top><td><a name=\"5\">" + doc + "\n   <td colspan=2>" + font +
      "<a target=\"content\" href=\"../../../../Extract/3/a.htm\">A <b>d&lt;b&gt;</b> &lt;p></a>" +
      rowEnd +
      // B: on the path; its arrow folds it by selecting its parent.
      "<tr valign=top><td><a name=\"6\"><a href=\"../../../2/0#2\"><img border=0 width=14 "
      "height=14 src=\"" +
      images + "/ngcdwnar.gif\" alt=\"Contract\"></a>" + "\n   <td colspan=2>" + font +
      "<a target=\"content\" href=\"../../../../Extract/4/dir/b.htm\">B</a>" + rowEnd +
      // B1: the current document, at the deepest depth.
      "<tr valign=top><td>&nbsp;</td><td><a name=\"current\"><img border=0 width=14 height=14 "
      "src=\"" +
      images + "/ngseldoc.gif\">" + "\n   <td>" + font +
      "<a target=\"content\" href=\"../../../../Extract/5/dir/b1.htm\">B1</a>" + rowEnd +
      // C: collapsed; its arrow unfolds it; its plain link gets the frame parameter.
      "<tr valign=top><td><a href=\"../../../6/0#6\"><img border=0 width=14 height=14 src=\"" +
      images + "/ngcacrar.gif\" alt=\"Expand\"></a>" + "\n   <td colspan=2>" + font +
      "<a href=\"../../../../Extract/-1/c.htm?op=Expand+frame=&quot;t+x\">C</a>" + rowEnd +
      spacer(2);
  EXPECT_EQ(r.output, header + crlf(page));
  EXPECT_EQ(r.status, 0);

  // "Expand" marks nothing as current; no frame parameter leaves "frame=" and "+".
  std::string plain = site.page("/w/db/Expand/5/dir/b1.htm");
  EXPECT_NE(plain.find("<td>&nbsp;</td><td><img border=0 width=14 height=14 src=\"../../../"
                       "Extract/0/images/ngdoc.gif\">\n   <td>"),
            std::string::npos);
  EXPECT_EQ(plain.find("current"), std::string::npos);
  EXPECT_NE(plain.find("c.htm?op=Expand+frame=+x\""), std::string::npos);
  EXPECT_NE(plain.find("A <b>db</b>"), std::string::npos);
}

TEST(ExpandPage, OneRowHasNoAnchorInsideTheTable) {
  TreeSite site;
  site.database("%base-level 2\nPart | p.htm\n  Only | only.htm\n");
  EXPECT_EQ(site.page("/w/db/Expand/3/0"),
            pageStart + "<a name=\"3\">" + tableStart +
                "<tr valign=top><td><img border=0 width=14 height=14 "
                "src=\"../../Extract/0/images/ngdoc.gif\">\n   <td>" +
                font + "<a target=\"content\" href=\"../../Extract/3/only.htm\">Only</a>" + rowEnd +
                spacer(1));
}

TEST(ExpandPage, RowsOfThePathInDisplayOrder) {
  TreeSite site;
  site.database(
      "Root | root.htm\n"          // 2, level 0
      "  Book | book.htm\n"        // 3, level 1
      "    Part | part.htm\n"      // 4, level 2
      "      A | a.htm\n"          // 5, level 3
      "      B | b.htm\n"          // 6
      "        B1 | b1.htm\n"      // 7, level 4
      "        B2 | b2.htm\n"      // 8
      "          B2a | b2a.htm\n"  // 9, level 5
      "        B3 | b3.htm\n"      // 10
      "      C | c.htm\n"          // 11
      "        C1 | c1.htm\n"      // 12
      "    Part2 | part2.htm\n"    // 13, level 2
      "      D | d.htm\n");        // 14, level 3
  std::string page = site.page("/w/db/ExpandH/8/b2.htm");
  EXPECT_EQ(rowsOf(page), (Rows{"1 ngdoc A", "1 ngcdwnar B", "2 ngdoc B1", "2 ngcdwnar B2",
                                "3 ngdoc B2a", "2 ngdoc B3", "1 ngcacrar C"}));
  EXPECT_NE(page.find(spacer(3)), std::string::npos);  // four columns, width 135
  // Each arrow leads to the same op word: a collapsed node selects itself, a node on the path
  // its parent.
  EXPECT_NE(page.find("<a href=\"../11/0#11\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"../4/0#4\"><img border=0 width=14 height=14 "
                      "src=\"../../Extract/0/images/ngcdwnar.gif\""),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"../6/0#6\">"), std::string::npos);

  // A node at the first shown level: its prior siblings, itself, its children, its following
  // siblings; no ancestor rows.
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/6/0")),
            (Rows{"1 ngdoc A", "1 ngcdwnar B", "2 ngdoc B1", "2 ngcacrar B2", "2 ngdoc B3",
                  "1 ngcacrar C"}));
  // One level above it ("root" finds it by title): only its children, each at depth 1.
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/root/Part")),
            (Rows{"1 ngdoc A", "1 ngcacrar B", "1 ngcacrar C"}));
  // Two levels above it: nothing.
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/3/0")), Rows{});
}

TEST(ExpandPage, LabelsFollowTheFileField) {
  TreeSite site;
  site.database(
      "%base-level 2\n"
      "P | p.htm\n"                      // 2
      "  Bare | nofile\n"                // 3
      "  Qcf | !x;y.qcf\n"               // 4: the project-file test comes first
      "  Top | !top.htm\n"               // 5
      "  Plain | @plain.htm\n"           // 6
      "  Dollar | $d.htm\n"              // 7
      "  Tick | `t.htm\n"                // 8
      "  Tilde | ~t\n"                   // 9
      "  Caret | ^page.htm\n"            // 10
      "  Empty\n"                        // 11: no file field
      "  Semi | a;b.htm\n"               // 12
      "  <B>T</B> <p> <i x> | nofile\n"  // 13: tags in a title
      "  notitle | hidden.htm\n");       // 14: never a collapsed row
  std::string page = site.page("/w/db/Expand/2/0");
  EXPECT_EQ(rowsOf(page).size(), 11u);
  EXPECT_EQ(labelOf(page, "Bare"), "Bare");
  EXPECT_EQ(labelOf(page, "Qcf"), "<a target=\"content\" href=\"../../QCF/4/!x$y.qcf\">Qcf</a>");
  EXPECT_EQ(labelOf(page, "Top"), "<a target=\"_top\" href=\"../../Extract/-1/top.htm\">Top</a>");
  EXPECT_EQ(labelOf(page, "Plain"), "<a href=\"../../Extract/-1/plain.htm\">Plain</a>");
  EXPECT_EQ(labelOf(page, "Dollar"), "Dollar");
  EXPECT_EQ(labelOf(page, "Tick"), "Tick");
  EXPECT_EQ(labelOf(page, "Tilde"), "Tilde");
  EXPECT_EQ(labelOf(page, "Caret"),
            "<a target=\"content\" href=\"../../Extract/10/page.htm\">Caret</a>");
  EXPECT_EQ(labelOf(page, "Empty"), "<a target=\"content\" href=\"../../Extract/11/ \">Empty</a>");
  EXPECT_EQ(labelOf(page, "Semi"),
            "<a target=\"content\" href=\"../../Extract/12/a;b.htm\">Semi</a>");
  EXPECT_NE(page.find(font + "<B>T</B> &lt;p> &lt;i x>" + rowEnd), std::string::npos);
  EXPECT_EQ(page.find("hidden.htm"), std::string::npos);
}

TEST(ExpandPage, NotitleNodesShowOnlyAsSampleFolders) {
  TreeSite site;
  makeDirectories(site.dir / "samples/empty");
  makeDirectories(site.dir / "samples/empty/sub");  // subdirectories are never listed
  site.database(
      "%base-level 2\n"
      "P | p.htm\n"           // 2
      "  notitle | x.htm\n"   // 3
      "  notitle | ~empty\n"  // 4
      "  Z | z.htm\n");       // 5
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/3/0")), (Rows{"1 ngdoc Z"}));
  // As a path node the folder gets its row; an empty directory adds no row at all.
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/4/0")), (Rows{"1 ngdoc notitle", "1 ngdoc Z"}));
}

TEST(ExpandPage, MoreThan32PriorSiblingsComeOutInDocumentOrder) {
  TreeSite site;
  std::string description = "%base-level 2\nP | p.htm\n";
  Rows expected;
  for (int i = 1; i <= 70; ++i) {
    description += "  S" + std::to_string(i) + " | s" + std::to_string(i) + ".htm\n";
    expected.push_back("1 ngdoc S" + std::to_string(i));
  }
  site.database(description);
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/71/0")), expected);  // the last sibling
}

TEST(ExpandPage, ThirtyOneLevelsGiveANegativeSpacerWidth) {
  TreeSite site;
  std::string description = "%base-level 2\nP | p.htm\n";
  Rows expected;
  for (int depth = 1; depth <= 31; ++depth) {
    description += std::string(2 * depth, ' ') + "L" + std::to_string(depth) + " | l.htm\n";
    expected.push_back(std::to_string(depth) + (depth < 31 ? " ngcdwnar L" : " ngdoc L") +
                       std::to_string(depth));
  }
  site.database(description);
  std::string page = site.page("/w/db/Expand/33/0");
  EXPECT_EQ(rowsOf(page), expected);
  EXPECT_NE(page.find("colspan=31></td><td><table cellspacing=0 cellpadding=0 width=-5>"),
            std::string::npos);
}

TEST(ExpandPage, TheNodeWordChoosesTheNode) {
  TreeSite site;
  site.database(
      "Root | root.htm\n"          // 2, level 0
      "  Guides | guides.htm\n"    // 3, level 1
      "    Tasks | tasks.htm\n"    // 4, level 2
      "      T1 | dir/t1.htm\n"    // 5, level 3
      "      T2 | dir/T2.htm#a\n"  // 6
      "        T2a | t2a.htm\n");  // 7, level 4
  struct Case {
    const char* path;
    Rows rows;
  };
  const Rows tasks = {"1 ngdoc T1", "1 ngcacrar T2"};
  const Rows t2 = {"1 ngdoc T1", "1 ngcdwnar T2", "2 ngdoc T2a"};
  const Case cases[] = {
      {"/w/db/Expand/root/Tasks", tasks},  // by title
      {"/w/db/Expand/root/Nothing", {}},   // no such title: the root, which shows nothing
      {"/w/db/Expand/0/0", {}},            // 0 and words without digits: the root
      {"/w/db/Expand/abc/0", {}},
      {"/w/db/Expand/4/0", tasks},
      {"/w/db/Expand/+4x/0", tasks},             // a sign, digits up to the first other byte
      {"/w/db/Expand/fileroot/dir/t2.htm", t2},  // through the index, without case or anchor
      {"/w/db/Expand/-5/dir/t2.htm", t2},        // a negative number goes the same way
      {"/w/db/Expand/fileroot/dir/none.htm", {}},
      {"/w/db/Expand/99/0", {}},           // beyond the database
      {"/w/db/Expand/99999999999/0", {}},  // beyond the 32-bit range
  };
  for (const Case& c : cases) EXPECT_EQ(rowsOf(site.page(c.path)), c.rows) << c.path;

  // "ExpandH" marks the node word's number as current: "fileroot" and "root" read as 0, so
  // nothing is.
  EXPECT_EQ(site.page("/w/db/ExpandH/root/Tasks").find("current"), std::string::npos);
  EXPECT_EQ(site.page("/w/db/ExpandH/fileroot/dir/t1.htm").find("current"), std::string::npos);
  EXPECT_NE(site.page("/w/db/ExpandH/5/dir/t1.htm").find("<a name=\"current\">"),
            std::string::npos);
  // A node with children is never current.
  EXPECT_EQ(site.page("/w/db/ExpandH/6/0").find("current"), std::string::npos);
}

TEST(ExpandPage, MissingDatabaseGivesAnEmptyTree) {
  TreeSite site;
  EXPECT_EQ(site.page("/w/db/Expand/5/0"), pageStart + tableStart + spacer(0));
}

TEST(ExpandPage, BannerRefreshAfterTheBannerLetters) {
  TreeSite site;
  site.database("%base-level 2\nP | p.htm\n  A | a.htm\n");
  std::string plain = site.page("/w/db/ExpandHBan/3/dir/a.htm");
  EXPECT_EQ(plain.find("Refresh"), std::string::npos);  // no letters: no refresh
  EXPECT_EQ(plain.find(pageStart), 0u);
  std::string page = site.page("/w/db/ExpandHBanr/3/dir/a.htm");
  EXPECT_EQ(page.find("<meta http-equiv=\"Refresh\" content=\"1;URL=../../../ExtractBan/0/"
                      "hgrban.htm\">" +
                      pageStart),
            0u);
  EXPECT_NE(page.find("<a name=\"current\">"), std::string::npos);
  // The letters come from the request and are escaped.
  EXPECT_EQ(site.page("/w/db/ExpandHBan%22x/3/a.htm")
                .find("<meta http-equiv=\"Refresh\" content=\"1;URL=../../ExtractBan/0/"
                      "hg&quot;xban.htm\">"),
            0u);
}

TEST(ExpandPage, DamagedLinksEndTheWalks) {
  // Sibling, parent and folder links that loop; each page still comes, with a bounded number
  // of rows.
  const char* databases[] = {
      "%base-level 2\nP | p.htm\n  A | a.htm\n  B | b.htm {next=3}\n",
      "%base-level 2\nP | p.htm\n  A | a.htm {prior=4}\n  B | b.htm\n",
      "%base-level 2\nP | p.htm {parent=3}\n  A | a.htm {parent=3}\n  B | b.htm\n",
      "%base-level 2\nP | p.htm\n  A | ~a {child=3}\n",
  };
  for (const char* description : databases) {
    TreeSite site;
    makeDirectories(site.dir / "samples/a");
    site.database(description);
    for (const char* path : {"/w/db/Expand/2/0", "/w/db/Expand/3/0", "/w/db/Expand/4/0"}) {
      RunResult r = site.expand(path);
      EXPECT_EQ(r.status, 0) << description << path;
      EXPECT_EQ(r.output.find(header), 0u);
      EXPECT_LE(rowsOf(r.output).size(), 20u) << description << path;
    }
  }
}

namespace {

const char* sampleTree =
    "%base-level 2\n"
    "Samples | samples.htm\n"           // 2
    "  Hello | ~hello\n"                // 3: a sample folder
    "    Read me | hello/readme.htm\n"  // 4: its readme page, the first child
    "    Other | hello/other.htm\n"     // 5
    "  Next | next.htm\n"               // 6
    "  Missing | ~nowhere\n"            // 7
    "  Intro first | ~intro\n"          // 8
    "    Intro | intro/intro.htm\n";    // 9: a first child that is not a readme page

const char* sampleCatalog =
    "20 \"No such folder\"\n30 \"Q legend\"\n31 \"C legend\"\n32 \"HPP legend\"\n"
    "34 \"H legend\"\n35 \"X legend\"\n36 \"Open\"\n37 \"Close\"\n";

void makeSamples(TreeSite& site) {
  for (const char* name : {"hello.qcf", "Makefile", "hello.cpp", "hello.h", "hello.exe",
                           "hello.hpp", "x.dll", "README.HTM"})
    writeFile(site.dir / "samples/hello/" + name, "x");
  makeDirectories(site.dir / "samples/hello/res");
  writeFile(site.dir / "samples/intro/readme.htm", "x");
  writeFile(site.dir / "samples/intro/a.cpp", "x");
}

}  // namespace

TEST(ExpandSamples, AFolderOnThePathListsItsFiles) {
  TreeSite site;
  makeSamples(site);
  site.database(sampleTree);
  site.catalog(sampleCatalog);
  std::string page = site.page("/w/db/ExpandH/3/3/0");
  EXPECT_EQ(rowsOf(page), (Rows{"1 ngcdwnar Hello", "2 ngdoc Read me", "2 ngcpp hello.cpp",
                                "2 ngexedll x.dll", "2 ngexedll hello.exe", "2 ngh hello.h",
                                "2 nghpp hello.hpp", "2 ngdoc Makefile", "2 ngqcf hello.qcf",
                                "1 ngdoc Next", "1 ngdoc Missing", "1 ngcacrar Intro first"}));
  const std::string images = "../../../Extract/0/images";
  // A file row: one cell spanning the label's columns too, the legend as the alt text, a link
  // to the source viewer that climbs back to the op word's level.
  EXPECT_NE(page.find("<tr valign=top><td>&nbsp;</td><td colspan=2><a name=\"0\"><img border=0 "
                      "alt=\"C legend\" width=36 height=12 src=\"" +
                      images + "/ngcpp.gif\">" + font +
                      "<a target=\"content\" href=\"../../../Show/3/hello.cpp$hello\">"
                      "hello.cpp</a>" +
                      rowEnd),
            std::string::npos);
  for (const std::string& icon :
       {"alt=\"Q legend\" width=31 height=12 src=\"" + images + "/ngqcf.gif\">",
        "alt=\"X legend\" width=57 height=16 src=\"" + images + "/ngexedll.gif\">",
        "alt=\"HPP legend\" width=36 height=12  src=\"" + images + "/nghpp.gif\">",
        "alt=\"H legend\"   width=21 height=12 src=\"" + images + "/ngh.gif\">"})
    EXPECT_NE(page.find(icon), std::string::npos) << icon;
  // The listing opened the catalog, so the arrows take its texts.
  EXPECT_NE(page.find("/ngcdwnar.gif\" alt=\"Close\"></a>"), std::string::npos);
  EXPECT_NE(page.find("/ngcacrar.gif\" alt=\"Open\"></a>"), std::string::npos);
  // The folder's row names the folder bare; its own row and the readme row are node rows.
  EXPECT_EQ(labelOf(page, "Hello"), "Hello");
  EXPECT_EQ(labelOf(page, "Read me"),
            "<a target=\"content\" href=\"../../../Extract/4/hello/readme.htm\">Read me</a>");
}

TEST(ExpandSamples, TheReadmeChildComesOnceAndAnotherFirstChildTwice) {
  TreeSite site;
  makeSamples(site);
  site.database(sampleTree);
  const Rows files = {"2 ngcpp hello.cpp", "2 ngexedll x.dll",  "2 ngexedll hello.exe",
                      "2 ngh hello.h",     "2 nghpp hello.hpp", "2 ngdoc Makefile",
                      "2 ngqcf hello.qcf"};
  Rows readme = {"1 ngcdwnar Hello", "2 ngdoc Read me"};
  readme.insert(readme.end(), files.begin(), files.end());
  for (const char* tail :
       {"2 ngdoc Other", "1 ngdoc Next", "1 ngdoc Missing", "1 ngcacrar Intro first"})
    readme.push_back(tail);
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/4/hello/readme.htm")), readme);

  // Not a readme page: shown after the folder and again after the listing, which then keeps
  // the directory's readme file.
  EXPECT_EQ(rowsOf(site.page("/w/db/Expand/9/intro/intro.htm")),
            (Rows{"1 ngcacrar Hello", "1 ngdoc Next", "1 ngdoc Missing", "1 ngcdwnar Intro first",
                  "2 ngdoc Intro", "2 ngcpp a.cpp", "2 ngdoc readme.htm", "2 ngdoc Intro"}));
}

TEST(ExpandSamples, AMissingDirectoryGivesOneRow) {
  TreeSite site;
  site.database(sampleTree);
  std::string page = site.page("/w/db/Expand/7/0");
  EXPECT_EQ(rowsOf(page), (Rows{"1 ngcacrar Hello", "1 ngdoc Next", "1 ngdoc Missing",
                                "2 ngdoc Directory not found", "1 ngcacrar Intro first"}));
  // The row is a document row one level deeper, without a link; the defaults stand in for a
  // missing catalog.
  EXPECT_NE(page.find("<tr valign=top><td>&nbsp;</td><td><img border=0 width=14 "
                      "height=14 src=\"../../Extract/0/images/ngdoc.gif\">\n   <td>" +
                      font + "Directory not found" + rowEnd),
            std::string::npos);
  site.catalog(sampleCatalog);
  EXPECT_NE(site.page("/w/db/Expand/7/0").find(font + "No such folder" + rowEnd),
            std::string::npos);
}

TEST(ExpandSamples, ACaretBeforeTheTildeLinksTheFolderAndListsIt) {
  TreeSite site;
  writeFile(site.dir / "samples/intro/a.cpp", "x");
  site.database("%base-level 2\nP | p.htm\n  Caret | ^~intro\n    Child | c.htm\n  Z | z.htm\n");
  std::string page = site.page("/w/db/Expand/3/0");
  // The "^" goes from the field in the node itself, so the node then counts as a sample
  // folder: its first child, its listing, and none of its other children.
  EXPECT_EQ(rowsOf(page),
            (Rows{"1 ngcdwnar Caret", "2 ngdoc Child", "2 ngcpp a.cpp", "1 ngdoc Z"}));
  EXPECT_EQ(labelOf(page, "Caret"),
            "<a target=\"content\" href=\"../../Extract/3/~intro\">Caret</a>");
  EXPECT_EQ(labelOf(page, "a.cpp"),
            "<a target=\"content\" href=\"../../Show/3/a.cpp$intro\">a.cpp</a>");
}
