// Documentation pages served through the program as a web server runs it: page extraction,
// frameset pages, the project-file page, with a documentation archive, navigation database and
// file-name index made in the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/doc_set.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

const std::string html = "Content-Type: text/html\r\n\r\n";
const std::string head =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";
const std::string msie = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
const std::string fromTree = "http://docs.example/cgi-bin/zolv/w/db/ExpandH/2/tasks/t1.htm";

const std::string t1 =
    "<html><head><title>Task one</title></head>\n<body>\n<h2>Task one</h2>\n"
    "<img src=\"a.gif\" width=100 height=100>\n</body></html>\n";
const std::string t2 = "<html><head><title>Task two</title></head><body><h3>Two</h3></body></html>";
const std::string c1 = "<html><head><title>Concept</title></head><body><h1>C</h1></body></html>";
const std::string y = "<html><head><title>Y</title></head><body><h2>Y</h2></body></html>";
const std::string tasksFrameset =
    "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"Expand/root/Tasks\">"
    "<frameset rows=\"60,*\"><frame name=\"banner\" src=\"hgpban.htm\">"
    "<frame name=\"content\" src=\"hgmain.htm\"></frameset></frameset></html>";
const std::string d1Frameset =
    "<html><frameset rows=\"50%,*\"><frame src=\"a.htm\"><FRAME SRC=\"b.htm\"></frameset></html>";
const std::string gif = std::string("GIF89a\x01\x00\x01\x00\n\r\n\0;", 16);
const std::string hpp = "#pragma once\nint x;\n";

// The documentation root: archive zolv.zip, navigation database zolv.nav, index zolv.tch.
class Extract : public ::testing::Test {
 protected:
  void SetUp() override {
    std::map<std::string, std::string> members = {
        {"tasks/t1.htm", t1},
        {"tasks/t2.htm", t2},
        {"concepts/c1.htm", c1},
        {"ui/u1.htm", "<html><body>Dialog</body></html>"},
        {"index.htm", "<html><head><title>Index</title></head><body>Index</body></html>"},
        {"hgproc.htm", tasksFrameset},
        {"hgpban.htm", "<html><body>Tasks</body></html>"},
        {"hgcban.htm", "<html><body>Concepts</body></html>"},
        {"d1/fs.htm", d1Frameset},
        {"d1/y.htm", y},
        {"images/ngsynch.gif", gif},
        {"inc/x.hpp", hpp},
        {"inc/y.h", "int y;\n"},
        {"one.htm", "1"},
        {"hgtop.htm", d1Frameset},
    };
    makeDocArchive(dir_ / "stage", members, root() + "/zolv.zip");
    // Records: 2 the root, 3 t1, 4 t2, 5 c1, 6 x.hpp, 7 the frameset at the top level.
    buildNavDatabase(root(), "zolv",
                     "Documentation\n"
                     "  Task one | tasks/t1.htm\n"
                     "  Task two | tasks/t2.htm#top\n"
                     "  Concept | concepts/c1.htm\n"
                     "  Header | inc/x.hpp\n"
                     "  Frames | hgtop.htm\n");
  }

  std::string root() const { return dir_ / "doc"; }
  std::string archive() const { return root() + "\\zolv.zip"; }

  RunResult get(const std::string& path, std::map<std::string, std::string> env = {},
                const std::string& argv0 = "zolv") {
    ProgramRun run;
    run.argv0 = argv0;
    run.env = std::move(env);
    run.env["REQUEST_METHOD"] = "GET";
    run.env["PATH_INFO"] = path;
    run.env["ZOLV_HLP"] = root();
    std::string catalog = builtCatalog();
    run.env["NLSPATH"] = catalog.substr(0, catalog.rfind('/')) + "/%N";
    return runProgram(run);
  }

  TempDir dir_;
};

}  // namespace

namespace {

// The page with `text` put in right after the first occurrence of `mark` (before it when
// `before`).
std::string inserted(const std::string& page, const std::string& mark, const std::string& text,
                     bool before = false) {
  size_t at = page.find(mark);
  if (at == std::string::npos) return "mark not in page: " + mark;
  at += before ? 0 : mark.size();
  return page.substr(0, at) + text + page.substr(at);
}

std::string extractReferer(const std::string& path) {
  return "http://docs.example/cgi-bin/zolv/w/db/Extract/0/" + path;
}

}  // namespace

TEST_F(Extract, PageFromTheTreeGetsItsRefreshInTheContentFrame) {
  RunResult r = get("/w/db/Extract/0/tasks/t1.htm", {{"HTTP_REFERER", fromTree}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // The header lines leave with CR LF, the page's own line feeds untranslated.
  EXPECT_EQ(r.output,
            "Window-target: content\r\n" + html +
                inserted(t1, "<head>",
                         "<meta http-equiv=\"Refresh\" content=\"1;URL=../../../ExpandH/3/"
                         "tasks/t1.htm#3\">"));
}

TEST_F(Extract, TypedPageFromOutsideTheFramesIsAnsweredByItsFrameset) {
  std::string frameset =
      "Window-target: _top\r\n" + html +
      "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"../ExpandH/3/3/0#current\">"
      "<frameset rows=\"60,*\"><frame name=\"banner\" src=\"../../../ExtractNF/0/hgpban.htm\">"
      "<frame name=\"content\" src=\"../../../ExtractNF/0/tasks/t1.htm\"></frameset></frameset>"
      "</html>";
  EXPECT_EQ(get("/w/db/Extract/0/tasks/t1.htm").output, frameset);
  EXPECT_EQ(get("/w/db/Extract/0/tasks/t1.htm", {{"REFERER_URL", "http://elsewhere/x.htm"}}).output,
            frameset);
  // From a page of type u the page is reframed too; the reframe operation answers the same.
  EXPECT_EQ(
      get("/w/db/Extract/0/tasks/t1.htm", {{"HTTP_REFERER", extractReferer("ui/u1.htm")}}).output,
      frameset);
  EXPECT_EQ(get("/w/db/Reframet/3/tasks/t1.htm").output, frameset);
}

TEST_F(Extract, BannerSwitchesForAPageOfAnotherType) {
  struct Case {
    const char* referer;
    const char* link;
  } cases[] = {
      {"concepts/c1.htm", "../../../ExpandHBanp/4/tasks/t2.htm#4"},
      {"tasks/t1.htm", "../../../ExpandH/4/tasks/t2.htm#4"},
      {"hgref2cc.htm", "../../../ExpandHBanp/4/tasks/t2.htm#4"},  // counts as reference
  };
  for (const Case& c : cases) {
    RunResult r =
        get("/w/db/Extract/0/tasks/t2.htm", {{"HTTP_REFERER", extractReferer(c.referer)}});
    EXPECT_EQ(r.output, "Window-target: content\r\n" + html +
                            inserted(t2, "<head>",
                                     std::string("<meta http-equiv=\"Refresh\" content=\"1;URL=") +
                                         c.link + "\">"))
        << c.referer;
  }
}

TEST_F(Extract, InternetExplorerGetsTheSyncIcon) {
  std::map<std::string, std::string> env = {{"HTTP_REFERER", fromTree}, {"HTTP_USER_AGENT", msie}};
  EXPECT_EQ(get("/w/db/Extract/0/tasks/t1.htm", env).output,
            "Window-target: content\r\n" + html +
                inserted(t1, "<h2",
                         "<a target=\"_top\" href=\"../../../Reframet/3/tasks/t1.htm#3\"><img "
                         "border=0 align=right src=\"../../../Extract/0/images/ngsynch.gif\"></a>",
                         true));
  EXPECT_EQ(get("/w/db/Extract/0/inc/x.hpp", env).output,
            "Window-target: content\r\n" + html +
                "<a target=\"_top\" href=\"../../../Reframet/6/inc/x.hpp#6\"><img border=0 "
                "align=right src=\"../../../Extract/0/images/ngsynch.gif\"></a>" +
                hpp);
  // Coming from the search page: no icon and no frameset.
  EXPECT_EQ(get("/w/db/Extract/0/tasks/t1.htm",
                {{"HTTP_REFERER", "http://docs.example/cgi-bin/srch.exe?q=task"},
                 {"HTTP_USER_AGENT", msie}})
                .output,
            "Window-target: content\r\n" + html + t1);
  // Another browser asking for the Internet Explorer forms.
  env.erase("HTTP_USER_AGENT");
  EXPECT_EQ(get("/w/db/ExtractS/0/tasks/t2.htm", env).output,
            "Window-target: content\r\n" + html +
                inserted(t2, "<h3",
                         "<a target=\"_top\" href=\"../../../Reframet/4/tasks/t2.htm#4\"><img "
                         "border=0 align=right src=\"../../../Extract/0/images/ngsynch.gif\"></a>",
                         true));
}

TEST_F(Extract, HeaderFilesAreShownAsPlainText) {
  std::map<std::string, std::string> env = {{"HTTP_REFERER", fromTree}};
  EXPECT_EQ(get("/w/db/Extract/0/inc/x.hpp", env).output,
            "Window-target: content\r\n" + html +
                "<html><head><meta http-equiv=\"Refresh\" content=\"1;URL=../../../ExpandH/6/inc/"
                "x.hpp#6\"></head><body bgcolor=\"#FFFFFF\"><plaintext>" +
                hpp);
  EXPECT_EQ(get("/w/db/Extract/0/inc/y.h", env).output,
            "Window-target: content\r\n" + html +
                "<html><body bgcolor=\"#FFFFFF\"><br><plaintext>int y;\n");
  // Without synchronisation the wrapper names the file; "ExtractNF" sends no target line.
  EXPECT_EQ(get("/w/db/ExtractNF/0/inc/x.hpp", env).output,
            html +
                "<html><head><title>inc/x.hpp</title></head><body bgcolor=\"#FFFFFF\">"
                "<plaintext>" +
                hpp);
}

TEST_F(Extract, FramesetLoadsItsFramesFromItsOwnDirectory) {
  EXPECT_EQ(get("/w/db/Extract/0/d1/fs.htm", {{"HTTP_REFERER", fromTree}}).output,
            "Window-target: _top\r\n" + html +
                "<html><frameset rows=\"50%,*\"><frame src=\"../../../ExtractNF/0/d1/a.htm\">"
                "<FRAME SRC=\"../../../ExtractNF/0/d1/b.htm\"></frameset></html>");
}

TEST_F(Extract, ImagesAreHandedToTheImageOperation) {
  RunResult r = get("/w/db/Extract/0/Images/NGSYNCH.GIF");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Content-type: image/gif\r\n\r\n" + gif);
}

TEST_F(Extract, PageOutsideTheFramesGetsABaseReference) {
  const std::string referer = "http://docs.example/<x>/zolv.exe/w/db/Extract/0/index.htm";
  auto base = [&](const std::string& front) {
    return "Window-target: content\r\n" + html +
           inserted(y, "<head>", "<base href=\"" + front + "zolv.exe/a/b/Extract/0/d1/y.htm\">");
  };
  // A referring page on the host the request was sent to gives the base its server and path.
  for (const std::map<std::string, std::string>& host :
       {std::map<std::string, std::string>{{"HTTP_HOST", "docs.example"}},
        {{"HTTP_HOST", "DOCS.example:80"}},
        {{"SERVER_NAME", "docs.example"}, {"SERVER_PORT", "80"}}}) {
    std::map<std::string, std::string> env = host;
    env["HTTP_REFERER"] = referer;
    env["SCRIPT_NAME"] = "/cgi-bin/zolv.exe";
    EXPECT_EQ(get("/a/b/ExtractN/0/d1/y.htm", env, "zolv.exe").output,
              base("http://docs.example/&lt;x&gt;/"))
        << host.begin()->second;
  }
  // From any other host, port or kind of address, the base is the program's own address on
  // this server, so that no link of the page leads to the other host.
  for (const std::string& foreign :
       {std::string("http://evil.example/x/zolv.exe/w/db/Expand/root/Tasks"),
        std::string("http://docs.example:8081/x/zolv.exe/w/db/Expand/root/Tasks"),
        std::string("http://docs.example@evil.example/x/zolv.exe/w/db/Expand/root/Tasks"),
        std::string("http://evil.example\\@docs.example/x/zolv.exe/w/db/Expand/root/Tasks"),
        std::string("//evil.example/x/zolv.exe/w/db/Expand/root/Tasks"),
        std::string("javascript://docs.example/x/zolv.exe/w/db/Expand/root/Tasks")}) {
    for (const auto& [script, front] :
         std::map<std::string, std::string>{{"/cgi-bin/zolv.exe", "/cgi-bin/"},
                                            {"//evil.example/zolv.exe", "/evil.example/"},
                                            {"/\\evil.example/zolv.exe", "/evil.example/"},
                                            {"", "/"}}) {
      RunResult r =
          get("/a/b/ExtractN/0/d1/y.htm",
              {{"HTTP_HOST", "docs.example"}, {"HTTP_REFERER", foreign}, {"SCRIPT_NAME", script}},
              "zolv.exe");
      EXPECT_EQ(r.output, base(front)) << foreign << " " << script;
    }
  }
  // Without ".exe" in the referring address there is no base reference.
  RunResult r = get("/a/b/ExtractN/0/d1/y.htm", {{"HTTP_REFERER", extractReferer("index.htm")}});
  EXPECT_EQ(r.output, "Window-target: content\r\n" + html + y);
}

TEST_F(Extract, TargetFrameFollowsThePage) {
  struct Case {
    const char* path;
    const char* referer;
    const char* targetLine;
  } cases[] = {
      {"hgcban.htm", "", "Window-target: banner\r\n"},
      {"index.htm", "", ""},
      {"ui/u1.htm", "", "Window-target: _top\r\n"},
      {"ui/u1.htm", "tasks/t1.htm", ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    if (*c.referer) env["HTTP_REFERER"] = extractReferer(c.referer);
    RunResult r = get(std::string("/w/db/Extract/0/") + c.path, env);
    EXPECT_TRUE(r.output.starts_with(c.targetLine + html + "<html>")) << c.path << "\n" << r.output;
  }
}

TEST_F(Extract, RequestNodeStaysWhenThePageHasNone) {
  std::map<std::string, std::string> env = {{"HTTP_REFERER", fromTree}};
  EXPECT_EQ(get("/w/db/Extract/7<b>/d1/y.htm", env).output,
            "Window-target: content\r\n" + html +
                inserted(y, "<head>",
                         "<meta http-equiv=\"Refresh\" content=\"1;URL=../../../ExpandH/7&lt;b&gt;/"
                         "d1/y.htm#7&lt;b&gt;\">"));
  EXPECT_EQ(get("/w/db/Extract/root/d1/y.htm", env).output,
            "Window-target: content\r\n" + html + y);
  // A page that refers to itself is not looked up in the index.
  EXPECT_EQ(get("/w/db/Extract/9/tasks/t1.htm", {{"HTTP_REFERER", extractReferer("tasks/t1.htm")}})
                .output,
            "Window-target: content\r\n" + html +
                inserted(t1, "<head>",
                         "<meta http-equiv=\"Refresh\" content=\"1;URL=../../../ExpandH/9/"
                         "tasks/t1.htm#9\">"));
}

TEST_F(Extract, AnchorRetryAndLetterCase) {
  // "&" became a blank: the file "tasks/t1.htm m=here" is missing and is read without "m=".
  RunResult r = get("/w/db/Extract/0/Tasks/T1.HTM&m=here", {{"HTTP_REFERER", fromTree}});
  EXPECT_EQ(r.output, "Window-target: content\r\n" + html +
                          inserted(t1, "<head>",
                                   "<meta http-equiv=\"Refresh\" content=\"1;URL=../../ExpandH/3/"
                                   "tasks/t1.htm#3\">"));
}

TEST_F(Extract, FailuresAnswerMessagePages) {
  auto notFound = [&](const std::string& name) {
    return html + head +
           "<h2>Document not found</h2><p>The documentation has no readable document " + name +
           " (looked for in " + archive() + ").</p></body></html>";
  };
  EXPECT_EQ(get("/w/db/Extract/0/Missing/<b>.htm").output, notFound("missing/&lt;b&gt;.htm"));
  // A member of one byte is taken for the reader's digit.
  EXPECT_EQ(get("/w/db/Extract/0/one.htm").output,
            html + head + "File or database name was null, " + archive());
  // A missing project file gets its page.
  RunResult r = get("/w/db/Extract/9/samples/p.qcf;1");
  EXPECT_TRUE(r.output.starts_with("Window-target: content\r\n" + html +
                                   "<html><head><meta "
                                   "http-equiv=\"Refresh\" content=\"1;url=../../../ExpandH/9/"
                                   "samples/p.qcf;1#hl\">"))
      << r.output;
  EXPECT_NE(r.output.find("<h2>Project file samples/p.qcf;1</h2>"), std::string::npos);
  // A NUL in the name is written where it stands; the name is not the member's before it.
  EXPECT_EQ(get("/w/db/Extract/0/abc%00def.htm").output, notFound("abc&#65533;def.htm"));
  EXPECT_EQ(get("/w/db/Extract/3/tasks/t1.htm%00zz", {{"HTTP_REFERER", fromTree}}).output,
            notFound("tasks/t1.htm&#65533;zz"));

  std::filesystem::remove(root() + "/zolv.zip");
  EXPECT_EQ(get("/w/db/Extract/0/tasks/t1.htm").output,
            html + head + "Database " + archive() + " could not be opened");
}

TEST_F(Extract, FramesetAndProjectFileOperations) {
  EXPECT_EQ(get("/w/db/Reframes/3/samples/s.htm").output,
            "Window-target: _top\r\n" + html + head +
                "The required frameset file hgsamp.htm could not be found");
  RunResult r = get("/w/db/QCF/57/hello.qcf$samples\\hello");
  EXPECT_TRUE(r.output.starts_with("Window-target: content\r\n" + html +
                                   "<html><head><meta http-equiv=\"Refresh\" content=\"1;url=../../"
                                   "ExpandH/57/hello.qcf$samples/hello#hl\">"))
      << r.output;
}

// A page a hundred levels deep, reached from the tree: its refresh link and, for Internet
// Explorer, its sync icon and link climb back at most 64 levels, not once for every level.
TEST_F(Extract, DeepPageSyncLinkAndIconClimbAtMostTheCap) {
  const std::string deep = "tasks/" + repeat("d/", 100) + "t.htm";
  makeDocArchive(dir_ / "deep", {{deep, t1}}, root() + "/zolv.zip");
  buildNavDatabase(root(), "zolv", "Documentation\n  Deep | " + deep + "\n");
  const std::string climb = repeat("../", 64);
  RunResult refreshed = get("/w/db/Extract/0/" + deep, {{"HTTP_REFERER", fromTree}});
  EXPECT_EQ(refreshed.output, "Window-target: content\r\n" + html +
                                  inserted(t1, "<head>",
                                           "<meta http-equiv=\"Refresh\" content=\"1;URL=" + climb +
                                               "ExpandH/3/" + deep + "#3\">"));
  RunResult icon =
      get("/w/db/Extract/0/" + deep, {{"HTTP_REFERER", fromTree}, {"HTTP_USER_AGENT", msie}});
  EXPECT_EQ(icon.output, "Window-target: content\r\n" + html +
                             inserted(t1, "<h2",
                                      "<a target=\"_top\" href=\"" + climb + "Reframet/3/" + deep +
                                          "#3\"><img border=0 align=right src=\"" + climb +
                                          "Extract/0/images/ngsynch.gif\"></a>",
                                      true));
}

TEST_F(Extract, WindowsOwnDocumentIsAnsweredAsAPageReachedFromOutside) {
  // A link of the tree or of a page opened in a tab of its own: the browser names the page it
  // came from, and says that the answer fills the window.
  const std::string program = "http://docs.example/cgi-bin/zolv.exe/w/db/";
  struct Case {
    const char* path;
    std::string referer;
    bool readAsNone;  // the window's own document reads the referring page as none
  } cases[] = {
      {"/w/db/Extract/0/tasks/t1.htm", program + "ExpandH/2/tasks/t1.htm", true},
      {"/w/db/Extract/0/tasks/t2.htm", program + "Extract/0/tasks/t1.htm", true},
      {"/w/db/Extract/0/ui/u1.htm", program + "Extract/0/tasks/t1.htm", true},
      // A frameset, and the forms shown outside the frames, keep their referring page.
      {"/w/db/Extract/0/hgtop.htm", program + "Extract/0/tasks/t1.htm", false},
      {"/a/b/ExtractN/0/d1/y.htm", program + "Extract/0/index.htm", false},
      {"/a/b/ExtractNF/0/d1/y.htm", program + "ExpandH/2/tasks/t1.htm", false},
      {"/w/db/ExtractS/0/tasks/t2.htm", program + "Extract/0/concepts/c1.htm", false},
  };
  for (const Case& c : cases) {
    auto run = [&](std::map<std::string, std::string> env) {
      env["HTTP_HOST"] = "docs.example";
      return get(c.path, env, "zolv.exe").output;
    };
    std::string fromPage = run({{"HTTP_REFERER", c.referer}});
    std::string fromOutside = run({});
    ASSERT_NE(fromPage, fromOutside) << c.path << ": the referring page matters";
    // Frames, the frame script's fetches and a request without the line are answered alike.
    for (const char* dest : {"frame", "iframe", "empty"})
      EXPECT_EQ(run({{"HTTP_REFERER", c.referer}, {"HTTP_SEC_FETCH_DEST", dest}}), fromPage)
          << c.path << " " << dest;
    EXPECT_EQ(run({{"HTTP_REFERER", c.referer}, {"HTTP_SEC_FETCH_DEST", "document"}}),
              c.readAsNone ? fromOutside : fromPage)
        << c.path;
  }
  // The task page opened from the tree comes in the frameset of its type.
  EXPECT_TRUE(get("/w/db/Extract/0/tasks/t1.htm",
                  {{"HTTP_REFERER", fromTree}, {"HTTP_SEC_FETCH_DEST", "document"}})
                  .output.starts_with("Window-target: _top\r\n" + html +
                                      "<html><frameset cols=\"30%,*\"><frame name=\"nav\" "
                                      "src=\"../ExpandH/3/3/0#current\">"));
}
