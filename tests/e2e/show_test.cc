// The "show" operation run as the web server runs it.
#include "tests/e2e/samples_fixture.h"
#include "tests/support/nav_fixture.h"

using namespace testing_support;

namespace {

using Samples = SamplesRun;

TEST_F(Samples, ShowDisplaysASampleSource) {
  buildNavDatabase(dir / "doc", "qncpp", "Root | root.htm\n  Hello sample | ~hello\n");
  const std::string page =
      "<html><head><title>hello.cpp</title></head><body bgcolor=\"#FFFFFF\">"
      "<plaintext>int main()\r\n{\r\n}\r\n";
  RunResult r = runProgram(path("/w/db/Show/3/hello.cpp$hello", {{"HTTP_REFERER", "x"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, contentHeader + page);
  // Without a referring page there is no target line.
  EXPECT_EQ(runProgram(path("/w/db/Show/3/hello.cpp$hello")).output, htmlHeader + page);
  // The folder from the navigation record, "~hello".
  EXPECT_EQ(runProgram(path("/w/db/Show/3/hello.cpp", {{"REFERER_URL", ""}})).output,
            contentHeader + page);

  std::string missing = samples + "\\..\\secret.txt";
  EXPECT_EQ(runProgram(path("/w/db/Show/3/secret.txt$..")).output,
            htmlHeader + head + "<h2>File not found</h2><p>The sample file " + missing +
                " could not be opened.</p></body></html>");
}

}  // namespace
