// Responses in proportion to the request and the files: message values that hold placeholders,
// frameset members named many levels deep, and a file-name index bucket that lists one name
// many thousand times. Each bound is a ratio of two sizes, never a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/doc_set.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

// Only a guard against a hang; every request here answers in well under a second.
constexpr double hangGuardSeconds = 120;
// A runaway page is cut here, far above any bound below, so that a broken build fails quickly.
constexpr size_t outputCut = 64 << 20;

// The generic edition over a documentation root whose files each test writes.
class ResponseBounds : public ::testing::Test {
 protected:
  std::string root() const { return dir / "doc"; }

  ProgramRun base() const {
    ProgramRun run;
    std::string catalog = builtCatalog();
    run.env = {{"ZOLV_HLP", root()}, {"NLSPATH", catalog.substr(0, catalog.rfind('/')) + "/%N"}};
    run.workingDirectory = dir.path();
    run.outputLimit = outputCut;
    makeDirectories(root());
    return run;
  }
  TimedResult get(const std::string& path, const std::string& referer = "") const {
    ProgramRun run = base();
    if (!referer.empty()) run.env["HTTP_REFERER"] = referer;
    run.env["REQUEST_METHOD"] = "GET";
    run.env["PATH_INFO"] = path;
    return runProgramWithin(run, hangGuardSeconds);
  }
  TimedResult post(const std::string& body) const {
    ProgramRun run = base();
    run.env["REQUEST_METHOD"] = "POST";
    run.env["CONTENT_LENGTH"] = std::to_string(body.size());
    run.input = body;
    return runProgramWithin(run, hangGuardSeconds);
  }

  TempDir dir;
};

// A "%2" or "%3" that a request value brings into a message page stays as it is: the page
// grows with the request, not with its square, and holds no more than the message text and
// each argument for each of its placeholders.
TEST_F(ResponseBounds, PlaceholdersInRequestValuesDoNotMultiplyTheMessage) {
  struct Form {
    const char* what;
    bool posted;
    std::string (*request)(size_t n);
  };
  const Form forms[] = {
      {"message 22, qcf", false,
       [](size_t n) {
         return "/w/db/qcf/" + repeat("%253", n) + "/" + repeat("%252", n) + "$" +
                repeat("d", 10 * n);
       }},
      {"message 15, pdf by POST", true,
       [](size_t n) { return "op=pdf&file=" + repeat("%252", 10 * n); }},
  };
  for (const Form& form : forms) {
    size_t sizes[2] = {40, 160};
    size_t bytes[2];
    for (int k = 0; k < 2; ++k) {
      std::string request = form.request(sizes[k]);
      TimedResult r = form.posted ? post(request) : get(request);
      ASSERT_EQ(r.status, 0) << form.what;
      ASSERT_FALSE(r.outputCut) << form.what;
      // The decoded "%2" and "%3" appear in the page as they were sent.
      EXPECT_NE(r.output.find(repeat("%2", sizes[k])), std::string::npos) << form.what;
      // The text of message 22 holds "%1" three times, and each escaped byte grows sixfold.
      EXPECT_LE(r.output.size(), 16 * request.size() + 4096) << form.what;
      bytes[k] = r.output.size();
    }
    // Four times the request, about four times the page (sixteen times when they multiply).
    EXPECT_LT(double(bytes[1]) / double(bytes[0]), 6)
        << form.what << ": " << bytes[0] << " and " << bytes[1] << " bytes";
  }
}

// A frameset member named 400 levels deep answers as one of the same name length 100 levels
// deep: the "../" in front of every frame source climbs at most 64 levels, not once for every
// level of the member's name.
TEST_F(ResponseBounds, FramesetMemberDepthDoesNotGrowItsFrameSources) {
  std::string frames = "<html><frameset rows=\"50%,*\">" + repeat("<frame src=\"x.htm\">", 100) +
                       "</frameset></html>";
  // The same length of name, in 100 and in 400 levels; a sound member a few levels deep.
  const std::string shallow = repeat("abcdefg/", 100) + "f.htm";
  const std::string deep = repeat("a/", 400) + "f.htm";
  ASSERT_EQ(shallow.size(), deep.size());
  makeDocArchive(dir / "stage", {{shallow, frames}, {deep, frames}, {"dir/sub/f.htm", frames}},
                 root() + "/zolv.zip");

  TimedResult atDepth100 = get("/w/db/Extract/0/" + shallow);
  TimedResult atDepth400 = get("/w/db/Extract/0/" + deep);
  for (const TimedResult* r : {&atDepth100, &atDepth400}) {
    ASSERT_EQ(r->status, 0);
    ASSERT_FALSE(r->outputCut);
    EXPECT_NE(r->output.find("<frame src=\"" + repeat("../", 64) + "ExtractNF/0/"),
              std::string::npos);
    EXPECT_EQ(r->output.find(repeat("../", 65)), std::string::npos);
  }
  EXPECT_EQ(atDepth400.output.size(), atDepth100.output.size());

  // A member of a sound depth keeps the climb back to the program: one level for each of its
  // words and one more.
  TimedResult sound = get("/w/db/Extract/0/dir/sub/f.htm");
  ASSERT_EQ(sound.status, 0);
  EXPECT_NE(sound.output.find("<frame src=\"../../../../ExtractNF/0/dir/sub/x.htm\">"),
            std::string::npos);
  EXPECT_EQ(sound.output.find("<frame src=\"../../../../../"), std::string::npos);
}

// The look-up of a page's nodes through the index costs time in proportion to the nodes that
// its bucket lists: four times the nodes of one name, about four times the child's CPU time
// (sixteen or more when each added node copies the ones found before).
TEST_F(ResponseBounds, IndexBucketListingOneNameManyTimesIsLinear) {
  makeDocArchive(dir / "stage",
                 {{"docs/page.htm", "<html><head><title>S</title></head><body>S</body></html>"}},
                 root() + "/zolv.zip");
  const int counts[2] = {20000, 80000};
  double cpu[2];
  for (int k = 0; k < 2; ++k) {
    buildNavDatabase(root(), "zolv",
                     "Root | index.htm\n" + repeat("  Copy | docs/page.htm\n", counts[k]));
    double least = 0;
    for (int run = 0; run < 3; ++run) {
      // Reached from the tree, the page gets the refresh to its node, the first of the bucket.
      TimedResult r = get("/w/db/Extract/0/docs/page.htm", "http://h/zolv/w/db/Expand/2/x");
      ASSERT_EQ(r.status, 0);
      ASSERT_NE(r.output.find("/3/docs/page.htm"), std::string::npos) << r.output.substr(0, 2000);
      least = run == 0 ? r.cpuSeconds : std::min(least, r.cpuSeconds);
    }
    cpu[k] = std::max(least, 0.001);
  }
  EXPECT_LT(cpu[1] / cpu[0], 10) << cpu[0] << " s for " << counts[0] << " nodes, " << cpu[1]
                                 << " s for " << counts[1];
}

}  // namespace

namespace {

const std::string pageTooLarge =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">"
    "<h2>Page too large</h2><p>The page is too large to be shown.</p></body></html>";

// The bytes of the files under `directory`.
size_t bytesUnder(const std::string& directory) {
  size_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

}  // namespace

// Files built to repeat what a page multiplies: each answers the message page of a dropped page
// and one line on standard error that names the operation, never more than 32 times the request
// and the files plus 64 KB; the sound file of the same shape beside it is answered in full.
TEST_F(ResponseBounds, PageThatWouldPassTheBudgetIsDropped) {
  const std::string longName = repeat(repeat("d", 250) + "/", 63) + repeat("d", 200) + "/f.htm";
  const std::string soundFrameset =
      "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"Expand/root/Tasks\">"
      "<frame name=\"content\" src=\"hgmain.htm\"></frameset></html>";
  const std::string longFile = "tasks/" + repeat("a", 8000) + ".htm";
  struct Shape {
    const char* what;
    std::function<void()> files;
    std::string path;
    std::string opWord;     // the operation the line on standard error names; "" when not dropped
    std::string target;     // the frame of the message page
    std::string soundMark;  // in the page of a sound file: what shows that it is whole
  };
  auto nav = [&](const std::string& rows) {
    buildNavDatabase(root(), "zolv", "%L0 6\n%L1 14\nRoot | r.htm\n" + rows);
  };
  auto archive = [&](std::vector<ZipEntry> entries) {
    writePythonZip(root() + "/zolv.zip", entries);
  };
  const Shape shapes[] = {
      {"1,000 siblings at level 191", [&] { nav(repeat("  S | s.htm {level=191}\n", 1000)); },
       "/w/db/ExpandH/3/x", "ExpandH", "nav", ""},
      {"1,000 siblings at level 3", [&] { nav(repeat("  S | s.htm {level=3}\n", 1000)); },
       "/w/db/ExpandH/3/x", "", "", "<a name=\"1001\">"},
      {"a frameset naming hgmain.htm 5,000 times, an 8 KB request",
       [&] {
         nav("");
         makeDocArchive(
             dir / "stage",
             {{"hgproc.htm", "<html><frameset>" + repeat("<frame src=\"hgmain.htm\">", 5000) +
                                 "</frameset></html>"}},
             root() + "/zolv.zip");
       },
       "/w/db/Reframet/0/" + longFile, "Reframet", "_top", ""},
      {"a frameset naming hgmain.htm once, an 8 KB request",
       [&] {
         nav("");
         archive({{"hgproc.htm", soundFrameset}});
       },
       "/w/db/Reframet/0/" + longFile, "", "", "ExtractNF/0/" + longFile + "\"></frameset>"},
      {"2,000 frames in a member under a 16,000-byte name",
       [&] {
         nav("");
         archive({{longName, "<html><frameset>" + repeat("<frame src=\"x.htm\">", 2000) +
                                 "</frameset></html>"}});
       },
       "/w/db/Extract/0/" + longName, "Extract", "", ""},
      {"4 frames in a member under a 16,000-byte name",
       [&] {
         nav("");
         archive({{longName, "<html><frameset>" + repeat("<frame src=\"x.htm\">", 4) +
                                 "</frameset></html>"}});
       },
       "/w/db/Extract/0/" + longName, "", "",
       longName.substr(0, longName.rfind('/')) + "/x.htm\"></frameset>"},
  };
  for (const Shape& shape : shapes) {
    std::filesystem::remove_all(root());
    makeDirectories(root());
    shape.files();
    TimedResult r = get(shape.path);
    ASSERT_EQ(r.status, 0) << shape.what;
    ASSERT_FALSE(r.outputCut) << shape.what;
    const size_t budget = 32 * (bytesUnder(root()) + shape.path.size()) + 64 * 1024;
    EXPECT_LE(r.output.size(), budget) << shape.what;
    if (shape.opWord.empty()) {
      EXPECT_EQ(r.errors, "") << shape.what;
      EXPECT_NE(r.output.find(shape.soundMark), std::string::npos) << shape.what;
      continue;
    }
    // The page is checked as it grows: the run never holds much more than the budget (the peak
    // also holds the start of the process, forked from this one).
    if (!sanitizerBuild) {
      EXPECT_LT(size_t(r.peakKilobytes), 2 * budget / 1024 + 16 * 1024) << shape.what;
    }
    std::string line = "zolv: the page of the operation \"" + shape.opWord + "\" would take ";
    EXPECT_TRUE(r.errors.starts_with(line) && r.errors.ends_with("; it was dropped\n") &&
                r.errors.find('\n') == r.errors.size() - 1)
        << shape.what << ": " << r.errors;
    std::string targetLine = shape.target.empty() ? "" : "Window-target: " + shape.target + "\r\n";
    EXPECT_TRUE(r.output == targetLine + "Content-Type: text/html\r\n\r\n" + pageTooLarge)
        << shape.what << ": " << r.output.substr(0, 300);
  }
}

// The database word and the "frame" value go into the tree page cut to 64 bytes as escaped, so
// that a value of quotes or NUL bytes puts no more there than one of letters; the cut never
// splits a character reference, and a value of 64 letters goes in whole.
TEST_F(ResponseBounds, ExpandCutsRequestValuesAfterEscaping) {
  buildNavDatabase(root(), "zolv",
                   "%base-level 2\nRoot | r.htm\n  [%Database%] | a.htm\n  (op=Expand+) | b.htm\n");
  const struct {
    std::string sent;
    std::string shown;
  } cases[] = {
      {repeat("a", 64), repeat("a", 64)},
      {repeat("a", 70), repeat("a", 64)},
      {repeat("%22", 64), repeat("&quot;", 10)},
      {repeat("%00", 64), repeat("&#65533;", 8)},
      {repeat("a", 60) + "%26b", repeat("a", 60)},
      {repeat("a", 59) + "%26b", repeat("a", 59) + "&amp;"},
  };
  for (const auto& c : cases) {
    TimedResult r = get("/w/" + c.sent + "/Expand/2/x");
    EXPECT_NE(r.output.find("[" + c.shown + "]"), std::string::npos) << c.sent;
    TimedResult framed = post("op=Expand&file=x&frame=" + c.sent);
    EXPECT_NE(framed.output.find("(op=Expand+frame=" + c.shown + "+)"), std::string::npos)
        << c.sent << "\n"
        << framed.output.substr(0, 2000);
  }
}
