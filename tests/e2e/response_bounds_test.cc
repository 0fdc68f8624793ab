// Responses in proportion to the request and the files: message values that hold placeholders,
// frameset members named many levels deep, and a file-name index bucket that lists one name
// many thousand times. Each bound is a ratio of two sizes, never a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/doc_set.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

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
