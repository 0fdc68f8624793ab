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

TEST_F(Samples, ShowJudgesTheNameTheFileSystemWouldOpen) {
  // Cut at the NUL, the name would open hello.cpp and send it raw as an HTML page.
  RunResult r = runProgram(path("/w/db/Show/0/hello.cpp%00.htm$hello"));
  EXPECT_EQ(r.output, htmlHeader + head + "<h2>File not found</h2><p>The sample file " + samples +
                          "\\hello\\hello.cpp&#65533;.htm could not be opened.</p></body></html>");
}

TEST_F(Samples, ListedFileNamesAreText) {
  buildNavDatabase(dir / "doc", "qncpp",
                   "%base-level 2\nSamples | samples.htm\n  Hello | ~hello\n");
  writeFile(samples + "/hello/<img src=x onerror=alert(1)>\".cpp", "x");
  RunResult r = runProgram(path("/w/db/ExpandH/3/3/0"));
  const std::string name = "&lt;img src=x onerror=alert(1)&gt;&quot;.cpp";
  EXPECT_NE(r.output.find("href=\"../../../Show/3/" + name + "$hello\">" + name + "</a>"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("<img src=x"), std::string::npos);
}

}  // namespace
