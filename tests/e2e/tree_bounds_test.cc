// Tree pages in proportion to what the request and the files hold: request paths of any depth,
// and damaged navigation files whose links or continuation chains loop or cross.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/support/doc_set.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// The address sanitizer keeps freed memory back and pads every block, so the peak memory of a
// sanitizer build says nothing about the program's own; its bounds are checked in normal builds.
constexpr bool peakMemoryCounts = !sanitizerBuild;

const std::string frameset =
    "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"Expand/root/Tasks\">"
    "<frameset rows=\"60,*\"><frame name=\"banner\" src=\"hgpban.htm\">"
    "<frame name=\"content\" src=\"hgmain.htm\"></frameset></frameset></html>";

// Edition qnczolv over a documentation root with an archive (a frameset page and two pages), a
// samples directory with one folder, and the navigation database each test describes.
class TreeBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDocArchive(dir / "stage",
                   {{"hgproc.htm", frameset},
                    {"tasks/t.htm", "<html><body>T</body></html>"},
                    {"p.htm", "<html><head><title>P</title></head><body>P</body></html>"}},
                   dir / "doc/qncpp.zip");
    writeFile(dir / "samples/hello/a.cpp", "x");
    writeFile(dir / "samples/hello/p.qcf", "x");
  }

  void database(const std::string& description) {
    buildNavDatabase(dir / "doc", "qncpp", description);
  }

  // The bytes of the documentation root's files.
  long filesBytes() const {
    long total = 0;
    for (const char* name : {"doc/qncpp.zip", "doc/qncpp.nav", "doc/qncpp.tch"})
      total += static_cast<long>(std::filesystem::file_size(dir / name));
    return total;
  }

  ProgramRun base() const {
    ProgramRun run;
    run.argv0 = "qnczolv";
    run.env = {{"HTML_DOC_ROOT", dir / "doc/"}, {"SAMPLE_ROOT", dir / "samples/"}};
    run.workingDirectory = dir.path();
    return run;
  }
  RunResult get(const std::string& path) const {
    ProgramRun run = base();
    run.env["REQUEST_METHOD"] = "GET";
    run.env["PATH_INFO"] = path;
    return runProgram(run);
  }
  RunResult post(const std::string& body) const {
    ProgramRun run = base();
    run.env["REQUEST_METHOD"] = "POST";
    run.env["CONTENT_LENGTH"] = std::to_string(body.size());
    run.input = body;
    return runProgram(run);
  }

  // One request against the databases of 200 and of 2000 siblings that `description` makes:
  // the larger page stays within four times the files, and the peak memory grows by no more
  // than eight times what the files grow.
  std::array<RunResult, 2> atTwoSizes(const std::function<std::string(int)>& description,
                                      const std::function<std::string(int)>& path,
                                      const std::string& what) {
    std::array<RunResult, 2> result;
    long files[2];
    const int sizes[2] = {200, 2000};
    for (int k = 0; k < 2; ++k) {
      database(description(sizes[k]));
      files[k] = filesBytes();
      result[k] = get(path(sizes[k]));
      EXPECT_EQ(result[k].status, 0) << what;
    }
    EXPECT_LE(result[1].output.size(), size_t(4 * files[1])) << what;
    if (peakMemoryCounts) {
      EXPECT_LE(double(result[1].peakKilobytes - result[0].peakKilobytes),
                8 * double(files[1] - files[0]) / 1024)
          << what;
    }
    return result;
  }

  TempDir dir;
};

// How often each record other than 0 names an anchor of the page: every row but the first two
// puts its record's anchor two rows above it, and the first two stand before the table.
std::map<std::string, int> anchorCounts(const std::string& page) {
  std::map<std::string, int> counts;
  const std::string open = "<a name=\"";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    size_t start = at + open.size();
    std::string record = page.substr(start, page.find('"', start) - start);
    if (record != "0" && record != "current") ++counts[record];
  }
  return counts;
}

}  // namespace

// A request whose file part climbs far deeper than any page path gets a page no larger than the
// request itself adds: the climbing prefixes in every row, icon, link and frame stop at 64
// levels.
TEST_F(TreeBounds, DeepRequestPathsDoNotMultiplyThePage) {
  database(
      "%base-level 1\n"
      "Root | nofile\n"               // 2
      "  Tasks | nofile\n"            // 3
      "    Task one | tasks/t.htm\n"  // 4
      "    Hello | ~hello\n"          // 5: a sample folder, listed on the path
      "      Read me | hello/readme.htm\n"
      "    Other | tasks/o.htm\n");
  struct Form {
    const char* what;
    bool posted;
    std::function<std::string(size_t)> request;  // the body or path for a file part of n levels
    size_t small, large;
  };
  const Form forms[] = {
      {"posted ExpandHBan of a folder", true,
       [](size_t n) { return "op=ExpandHBant&file=" + repeat("/", n) + "x&a&5"; }, 1'000'000,
       4'000'000},
      {"posted qcf", true, [](size_t n) { return "op=qcf&file=" + repeat("/", n) + "p.qcf$hello"; },
       1'000'000, 4'000'000},
      {"Expand of a folder in the path form", false,
       [](size_t n) { return "/w/db/Expand/5/" + repeat("/", n) + "x"; }, 10'000, 100'000},
      {"Reframe in the path form", false,
       [](size_t n) { return "/w/db/Reframet/0/tasks/" + repeat("a/", n) + "t.htm"; }, 5'000,
       50'000},
  };
  // A link climbs two levels of its own beyond the bounded climb.
  const std::string deeperThanTheBound = repeat("../", 64 + 3);
  for (const Form& form : forms) {
    RunResult result[2];
    size_t requestBytes[2];
    for (int i = 0; i < 2; ++i) {
      std::string request = form.request(i == 0 ? form.small : form.large);
      requestBytes[i] = request.size();
      result[i] = form.posted ? post(request) : get(request);
      EXPECT_EQ(result[i].status, 0) << form.what;
      EXPECT_EQ(result[i].output.find(deeperThanTheBound), std::string::npos) << form.what;
    }
    // The page may echo the file part; nothing else in it grows with the request.
    double added = double(result[1].output.size()) - double(result[0].output.size());
    double requestAdded = double(requestBytes[1] - requestBytes[0]);
    EXPECT_LE(added, 2 * requestAdded) << form.what;
    EXPECT_LE(result[1].output.size(), 2 * requestBytes[1] + 8 * size_t(filesBytes())) << form.what;
    // The request is held in a few copies while it is parsed, and no more grows with it.
    if (form.posted && peakMemoryCounts) {
      EXPECT_LE(double(result[1].peakKilobytes - result[0].peakKilobytes), 16 * requestAdded / 1024)
          << form.what;
    }
  }
}

// The database word and the frame parameter go in at every placeholder of the page, and a
// file may hold one in every title: the request's values are cut to a name's length first.
TEST_F(TreeBounds, RequestValuesRepeatedInThePageAreCut) {
  std::string description = "%base-level 2\nPart | nofile\n";
  for (int i = 1; i <= 200; ++i)
    description += "  T " + repeat("%Database%op=Expand+", 5) + " | @p.htm?op=Expand+\n";
  database(description);
  std::string path = "/w/" + repeat("d", 50'000) + "/Expand/3/x.htm/frame=" + repeat("f", 50'000);
  RunResult r = get(path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(repeat("d", 64) + "op=Expand+frame=" + repeat("f", 64) + "+"),
            std::string::npos);
  EXPECT_LE(r.output.size(), 2 * path.size() + 8 * size_t(filesBytes()));
}

// Links that loop, or point into another part of the level, in files of two sizes: each record
// names at most one row of the page (two for a sample folder's first child, which shows after
// its folder and in its own place), and the page and the peak memory grow with the file.
TEST_F(TreeBounds, LoopingLinksShowEachRecordOnce) {
  // n siblings at the first shown level under Root (2) and Part (3); sibling i is record i + 3.
  // `node(i)` gives sibling i's line after its indentation.
  auto level = [](int n, const std::function<std::string(int)>& node,
                  const std::string& tail = "") {
    std::string text = "%base-level 1\nRoot | nofile\n  Part | nofile\n";
    for (int i = 1; i <= n; ++i) text += "    " + node(i) + "\n";
    return text + tail;
  };
  auto rec = [](int i) { return std::to_string(i + 3); };
  struct Form {
    const char* what;
    std::function<std::string(int)> description;  // for n siblings
    std::function<std::string(int)> path;
    int mostRows;  // the most rows one record may name
  };
  const Form forms[] = {
      {"the selected node is its own parent",
       [&](int n) {
         return level(n, [&](int i) {
           return "S" + std::to_string(i) + " | s.htm" + (i == n ? " {parent=" + rec(n) + "}" : "");
         });
       },
       [&](int n) { return "/w/db/Expand/" + rec(n) + "/0"; }, 1},
      {"the parents run round the level",
       [&](int n) {
         return level(n, [&](int i) {
           return "S" + std::to_string(i) + " | s.htm {parent=" + rec(i % n + 1) + "}";
         });
       },
       [&](int n) { return "/w/db/Expand/" + rec(n) + "/0"; }, 1},
      {"prior, next and parent links into one another",
       [&](int n) {
         return level(n, [&](int i) {
           std::string attributes;
           if (i == 1) attributes = "prior=" + rec(n) + " parent=" + rec(n / 2);
           if (i == n / 2) attributes = "child=" + rec(1) + " parent=" + rec(n);
           if (i == n) attributes = "next=" + rec(1) + " parent=" + rec(1);
           return "S" + std::to_string(i) + " | s.htm" +
                  (attributes.empty() ? "" : " {" + attributes + "}");
         });
       },
       [&](int n) { return "/w/db/ExpandH/" + rec(n / 2) + "/0"; }, 1},
      {"sample folders whose first child is the first of them, parents round the level",
       [&](int n) {
         return level(n, [&](int i) {
           return "F" + std::to_string(i) + " | ~hello {child=" + rec(1) +
                  " parent=" + rec(i % n + 1) + "}";
         });
       },
       [&](int n) { return "/w/db/Expand/" + rec(n) + "/0"; }, 2},
  };
  for (const Form& form : forms) {
    for (const RunResult& result : atTwoSizes(form.description, form.path, form.what)) {
      EXPECT_EQ(result.output.find("Window-target: nav\r\n"), 0u) << form.what;
      std::pair<std::string, int> most{"none", 0};
      for (const auto& [record, count] : anchorCounts(result.output))
        if (count > most.second) most = {record, count};
      EXPECT_LE(most.second, form.mostRows) << form.what << ": record " << most.first;
    }
  }
}

// Title chains that every sibling shares: a piece that links to itself, and one long chain
// that all of them enter. Each piece extends one node's title, so the tree page and the
// file-name look-up of a page that every node names stay in proportion to the file.
TEST_F(TreeBounds, SharedTitleChainsAddToOneTitle) {
  // Sibling 1's title spills into continuation records from record n + 4 on; every other
  // sibling's title continues into the first of them.
  auto level = [](int n, int pieces, const std::string& tail) {
    std::string text = "%base-level 1\nRoot | nofile\n  Part | nofile\n";
    text += "    S1 " + std::string(97 + 183 * pieces, 'y') + " | p.htm\n";
    for (int i = 2; i <= n; ++i)
      text +=
          "    S" + std::to_string(i) + " | p.htm {flags=E tcont=" + std::to_string(n + 4) + "}\n";
    return text + tail;
  };
  struct Form {
    const char* what;
    std::function<std::string(int)> description;
  };
  const Form forms[] = {
      {"one piece that links to itself",
       [&](int n) {
         std::string piece = std::to_string(n + 4);
         return level(n, 1,
                      "%patch " + piece + " 1 D\n%patch-number " + piece + " 6 " + piece + "\n");
       }},
      {"one chain of n / 4 pieces", [&](int n) { return level(n, n / 4, ""); }},
  };
  for (const Form& form : forms) {
    for (const std::string path : {"/w/db/Expand/4/0", "/w/db/ExtractN/0/p.htm"})
      atTwoSizes(
          form.description, [&](int) { return path; }, form.what + (" " + path));
  }
}
