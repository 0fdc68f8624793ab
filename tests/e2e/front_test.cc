// The program run as a web server runs it: request forms, message pages and header lines.
#include <gtest/gtest.h>

#include "tests/support/testing.h"

using namespace testing_support;

namespace {

const std::string head =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";
// Page that the program sends when it cannot open its message catalog; every run here without
// NLSPATH is expected to get exactly this after the header.
const std::string noCatalog = head + "Error - could not open message vatalog zolv.cat";

// Keeps the directory of the built catalog and appends "/%N", so NLSPATH leaves the catalog's name
// to the program; a built catalog at "/b/cat/zolv.cat" gives "/b/cat/%N".
std::string catalogPath() {
  std::string dir = builtCatalog();
  return dir.substr(0, dir.rfind('/')) + "/%N";
}

}  // namespace

// The header lines end in CR LF. Without NLSPATH the answer is the fixed no-catalog text; with it,
// the catalog's empty-request message.
TEST(FrontEnd, EmptyRequestAnswersMessage4WithCrLfLineEnds) {
  RunResult r = runProgram({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Content-Type: text/html\r\n\r\n" + noCatalog);
  EXPECT_EQ(r.errors, "");

  ProgramRun withCatalog;
  withCatalog.env = {{"NLSPATH", catalogPath()}};
  r = runProgram(withCatalog);
  EXPECT_EQ(r.output, "Content-Type: text/html\r\n\r\n" + head +
                          "<h2>Empty request</h2><p>The request named no operation.</p>"
                          "</body></html>");
}

TEST(FrontEnd, UnknownOpWordAnswersMessage5InTheContentFrame) {
  ProgramRun run;
  // The PATH_INFO words are split at "/" and reported joined by blanks, with "<b>" turned into
  // character references. An unknown operation also adds the Window-target line.
  run.env = {{"REQUEST_METHOD", "GET"},
             {"PATH_INFO", "/w/db/Frobnicate/1/<b>.htm"},
             {"NLSPATH", catalogPath()}};
  RunResult r = runProgram(run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "Window-target: content\r\nContent-Type: text/html\r\n\r\n" + head +
                "<h2>Unknown operation</h2><p>The request w db Frobnicate 1 &lt;b&gt;.htm "
                "names no operation that this server answers.</p></body></html>");
}

TEST(FrontEnd, RequestSourcesFollowTheMethod) {
  struct Case {
    const char* name;
    ProgramRun run;
    std::string words;  // what message 5 reports as the request's words
  };
  // Builds each case's run and always sets NLSPATH, replacing any value given in env, so every
  // case reaches the catalog's message 5.
  auto run = [](std::map<std::string, std::string> env, std::vector<std::string> args = {},
                std::string input = "") {
    ProgramRun r;
    r.env = std::move(env);
    r.env["NLSPATH"] = catalogPath();
    r.args = std::move(args);
    r.input = std::move(input);
    return r;
  };
  // Worked example for the second case: " 12abc" is read as 12, and the first 12 characters of the
  // body are "op=Bogus&x=1". The "&" then becomes a blank, giving "op=Bogus x=1".
  Case cases[] = {
      {"POST body, & and + become blanks",
       run({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "20"}}, {}, "op=Bogus&file=a+b%2B"),
       "op=Bogus file=a b+"},
      {"CONTENT_LENGTH 12abc reads 12 characters",
       run({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", " 12abc"}}, {}, "op=Bogus&x=1&y=2"),
       "op=Bogus x=1"},
      {"CONTENT_LENGTH larger than the body",
       run({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "999"}}, {}, "op=Bogus"), "op=Bogus"},
      {"CR LF in the body arrives as LF",
       run({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "13"}}, {}, "op=Bogus\r\nx=1"),
       "op=Bogus\nx=1"},
      {"DEBUG_POST reads the variable POST",
       run({{"REQUEST_METHOD", "DEBUG_POST"}, {"POST", "op=Bogus&q=%3C"}}), "op=Bogus q=&lt;"},
      {"a first argument is the path, also under POST",
       run({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "5"}}, {"/a/b/Bogus/1"}, "op=x"),
       "a b Bogus 1"},
      {"CMD_FILE ignores the argument and reads PATH_INFO",
       run({{"REQUEST_METHOD", "CMD_FILE"}, {"PATH_INFO", "/p/q/Nope/2"}}, {"/a/b/Bogus/1"}),
       "p q Nope 2"},
      // No words: an empty argument leaves its placeholder.
      {"a path of only + is not empty", run({{"PATH_INFO", "+"}}), "%1"},
  };
  for (const Case& c : cases) {
    RunResult r = runProgram(c.run);
    EXPECT_EQ(r.status, 0) << c.name;
    // Every case shares this page and differs only in the reported words, so a failure is named by
    // c.name.
    EXPECT_EQ(r.output, "Window-target: content\r\nContent-Type: text/html\r\n\r\n" + head +
                            "<h2>Unknown operation</h2><p>The request " + crlf(c.words) +
                            " names no operation that this server answers.</p></body></html>")
        << c.name;
  }
}

// Both runs have no NLSPATH. Their answers match a run with no request at all: a lowercase "post"
// and a DEBUG_POST without a POST variable yield no request text.
TEST(FrontEnd, RequestsThatCarryNothingAreEmpty) {
  ProgramRun lowerPost;
  lowerPost.env = {{"REQUEST_METHOD", "post"}, {"CONTENT_LENGTH", "11"}};
  lowerPost.input = "op=Expand&x";
  ProgramRun debugWithoutPost;
  debugWithoutPost.env = {{"REQUEST_METHOD", "DEBUG_POST"}};
  for (const ProgramRun& run : {lowerPost, debugWithoutPost})
    EXPECT_EQ(runProgram(run).output, "Content-Type: text/html\r\n\r\n" + noCatalog);
}

// With no NLSPATH, the expected error names a catalog that differs from the default zolv.cat. The
// only change from the empty request is the program path in argv0.
TEST(FrontEnd, GenericCatalogDefaultNamesTheEditionsCatalog) {
  ProgramRun run;
  run.argv0 = "/usr/lib/cgi-bin/qnczolv";
  RunResult r = runProgram(run);
  EXPECT_EQ(r.output, "Content-Type: text/html\r\n\r\n" + head +
                          "Error - could not open message vatalog qnccgi.cat");
}

TEST(FrontEnd, PostBodyIsReadToItsLengthWhileTheWriterKeepsItsEndOpen) {
  // CR LF pairs count as two bytes each; the bytes after the body are never read.
  const std::string body = "op=Frob&a=1\r\nb=2\r\n";
  ProgramRun run;
  run.env = {{"REQUEST_METHOD", "POST"},
             {"CONTENT_LENGTH", std::to_string(body.size())},
             {"NLSPATH", catalogPath()}};
  // The bytes after the 18-byte body, together with keepInputOpen, mean input never reaches end of
  // file. A read past CONTENT_LENGTH would block until the 30-second limit, and timedOut would be
  // set.
  run.input = body + "&EXTRA=1";
  run.keepInputOpen = true;
  // The answer takes milliseconds; the limit only ends a hang.
  TimedResult r = runProgramWithin(run, 30);
  EXPECT_FALSE(r.timedOut);
  // The CR LF pairs of the body appear unchanged in the reported words. The "&EXTRA=1" after the
  // body does not appear.
  EXPECT_EQ(r.output, "Window-target: content\r\nContent-Type: text/html\r\n\r\n" + head +
                          "<h2>Unknown operation</h2><p>The request op=Frob a=1\r\nb=2\r\n "
                          "names no operation that this server answers.</p></body></html>");
}
