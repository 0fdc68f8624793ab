// Responses larger than the output layer's block: every line end leaves as CR LF, in order.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testing.h"

using namespace testing_support;

TEST(LongOutput, LinesLongerThanABlockKeepTheirOrderAndLineEnds) {
  std::string builtDir = builtCatalog();
  ProgramRun run;
  // Runs of 20,000 and 30,000 bytes, then two line ends in a row and one at the very end.
  const std::string a(20000, 'a'), b(30000, 'b');
  run.env = {{"REQUEST_METHOD", "GET"},
             {"PATH_INFO", "/w/db/Frob/1/" + a + "%0A" + b + "%0A%0Ac%0A"},
             {"NLSPATH", builtDir.substr(0, builtDir.rfind('/')) + "/%N"}};
  RunResult r = runProgram(run);
  EXPECT_EQ(r.status, 0);
  std::string words = "w db Frob 1 " + a + "\n" + b + "\n\nc";
  EXPECT_EQ(r.output,
            crlf("Window-target: content\nContent-Type: text/html\n\n"
                 "<html><head><title>Quenterra C++ Navigation</title></head>"
                 "<body bgcolor=\"#FFFFFF\"><h2>Unknown operation</h2><p>The request " +
                 words + " names no operation that this server answers.</p></body></html>"));
}
