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
  EXPECT_NE(r.output.find("href=\"../../../Show/3/%253Cimg%2520src%253Dx%2520onerror%253Dalert%2528"
                          "1%2529%253E%2522.cpp$hello\">" +
                          name + "</a>"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("<img src=x"), std::string::npos);
}

// The link of a tree row, resolved against the tree page's path and decoded once, as a browser
// and the web server hand it on; empty when the row names no link.
std::string linkedPath(const std::string& tree, const std::string& label) {
  size_t end = tree.find("\">" + label + "</a>");
  if (end == std::string::npos) return "";
  size_t start = tree.rfind("href=\"", end) + 6;
  std::string link = tree.substr(start, end - start);
  EXPECT_EQ(link.find_first_of("#?\"<>"), std::string::npos) << link;
  EXPECT_EQ(link.rfind("../../../Show/3/", 0), 0u) << link;
  std::string decoded;
  for (size_t i = 16; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size()) {
      decoded += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += link[i];
    }
  }
  return "/w/db/Show/3/" + decoded;
}

TEST_F(Samples, TreeLinksOpenSampleFilesOfAnyName) {
  buildNavDatabase(dir / "doc", "qncpp",
                   "%base-level 2\nSamples | samples.htm\n  Hello | ~hello\n");
  const std::string names[] = {
      "a+b.cpp",      "f&g.cpp", "c%41.cpp", "d#e.cpp", "j?k.cpp",
      "n o.cpp",      "l'm.cpp", "p;q.cpp",  "r%2.cpp", "\xC3\xA9t\xC3\xA9.cpp",
      "s~t_u-v.w.cpp"};
  // Plain text in each, so that a name of other bytes still shows as text.
  auto text = [](const std::string& name) { return "file " + std::to_string(name.size()); };
  for (const std::string& name : names) writeFile(samples + "/hello/" + name, text(name));
  writeFile(samples + "/hello/x$y.cpp", "dollar");
  std::string tree = runProgram(path("/w/db/ExpandH/3/3/0")).output;
  for (const std::string& name : names) {
    std::string label = name;
    for (size_t at = 0; (at = label.find('&', at)) != std::string::npos; at += 5)
      label.replace(at, 1, "&amp;");
    std::string shown = linkedPath(tree, label);
    ASSERT_FALSE(shown.empty()) << name << "\n" << tree;
    EXPECT_NE(runProgram(path(shown))
                  .output.find("<title>" + label +
                               "</title></head><body bgcolor=\"#FFFFFF\"><plaintext>" + text(name)),
              std::string::npos)
        << name << " " << shown;
  }
  // Names of letters, digits and "~ . _ -" keep their links as they are.
  EXPECT_NE(tree.find("href=\"../../../Show/3/s~t_u-v.w.cpp$hello\""), std::string::npos);
  // A "$" would end the name in the viewer's path: the name is listed as text, without a link.
  EXPECT_NE(tree.find("ngcpp.gif\"><font face=\"Arial,Helvetica\" size=\"2\">x$y.cpp</font>"),
            std::string::npos)
      << tree;
}

TEST_F(Samples, TreeListsNamesThatLeaveTheFolderAsText) {
  buildNavDatabase(dir / "doc", "qncpp",
                   "%base-level 2\nSamples | samples.htm\n  Hello | ~hello\n");
  // Legal names here; joined to the folder they would name other files, the secret among them.
  for (const char* name : {"..\\..\\secret.txt", "a\\b.cpp", "C:c.cpp"})
    writeFile(samples + "/hello/" + name, "planted");
  std::string tree = runProgram(path("/w/db/ExpandH/3/3/0")).output;
  for (const char* name : {"..\\..\\secret.txt", "a\\b.cpp", "C:c.cpp"})
    EXPECT_NE(
        tree.find("<font face=\"Arial,Helvetica\" size=\"2\">" + std::string(name) + "</font>"),
        std::string::npos)
        << name << "\n"
        << tree;
  EXPECT_EQ(tree.find("secret.txt$"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("c.cpp$"), std::string::npos) << tree;
  // Its neighbours in the folder keep their links.
  EXPECT_NE(tree.find("href=\"../../../Show/3/hello.cpp$hello\">hello.cpp</a>"), std::string::npos);
  EXPECT_NE(tree.find("href=\"../../../Show/3/hello.qcf$hello\">hello.qcf</a>"), std::string::npos);
}

}  // namespace
