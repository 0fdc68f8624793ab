// The "show" operation: directory from the "$" part or the navigation record, the plain-text
// page, HTML files, the messages, and paths that would leave the samples directory.
#include "samples/show.h"

#include <gtest/gtest.h>

#include "store/nav_database.h"
#include "tests/samples/sample_fixture.h"
#include "tests/support/nav_fixture.h"

using namespace testing_support;

namespace {

// On top of SampleFixture, SetUp writes hello.cpp with CRLF line ends and a top-level top.txt. It
// builds a navigation database in which record 3 points at "~hello" and record 4 at "hello", both
// of which resolve to samples/hello.
class Show : public SampleFixture {
 protected:
  void SetUp() override {
    SampleFixture::SetUp();
    writeFile(samples + "/hello/hello.cpp", "int main()\r\n{\treturn 0;\r\n}\n");
    writeFile(samples + "/top.txt", "top\n");
    makeDirectories(dir / "doc");
    buildNavDatabase(dir / "doc", "samples",
                     "Root | root.htm\n"
                     "  Hello sample | ~hello\n"
                     "  Plain folder | hello\n");
    globalConfig.docRoot = dir / "doc\\";
    globalConfig.navName = "samples.nav";
    // A referer makes "content" the target, as the first test checks.
    setenv("HTTP_REFERER", "http://localhost/x", 1);
  }
  // The database is closed before the base class restores the working directory and clears the
  // variables.
  void TearDown() override {
    NavDatabase::close();
    SampleFixture::TearDown();
  }

  // readEnvironment runs after parse so that the referer variables set by each test are read
  // before the handler fills target and body.
  Request show(const std::string& path) {
    Request request = Request::parse(path, "");
    request.readEnvironment();
    handleShow(request);
    return request;
  }
  // The text follows <plaintext> and is never closed; the title is the file name.
  std::string textPage(const std::string& title, const std::string& text) {
    return "<html><head><title>" + title + "</title></head><body bgcolor=\"#FFFFFF\"><plaintext>" +
           text;
  }
  // The path the operation opens, in the form it names it in its messages.
  std::string samplePath(const std::string& relative) { return samples + "\\" + relative; }

  // Each "\r\n" of the file comes out as "\n"; the tab stays.
  const std::string helloText = "int main()\n{\treturn 0;\n}\n";
};

TEST_F(Show, TextFileByTheDollarPart) {
  Request request = show("/w/db/Show/3/hello.cpp$hello");
  EXPECT_EQ(request.target.str(), "content");
  EXPECT_EQ(request.body.str(), textPage("hello.cpp", helloText));

  unsetenv("HTTP_REFERER");
  request = show("/w/db/Show/3/hello.cpp$hello");
  EXPECT_EQ(request.target.str(), "");
  EXPECT_EQ(request.body.str(), textPage("hello.cpp", helloText));

  // Only whether REFERER_URL is set matters, not its value: an empty value still brings back the
  // "content" target.
  setenv("REFERER_URL", "", 1);  // set, though empty
  EXPECT_EQ(show("/w/db/Show/3/hello.cpp$hello").target.str(), "content");
}

TEST_F(Show, DirectoryFromTheNavigationRecord) {
  EXPECT_EQ(show("/w/db/Show/3/hello.cpp").body.str(),
            textPage("hello.cpp", helloText));  // "~hello"
  EXPECT_EQ(show("/w/db/Show/4/hello.cpp").body.str(),
            textPage("hello.cpp", helloText));  // "hello"
  // A node word that is no number reads record 0, which does not load: no directory.
  EXPECT_EQ(show("/w/db/Show/x/top.txt").body.str(), textPage("top.txt", "top\n"));
  // Record 99 does not load, so the directory is empty, yet the separator is still put before the
  // file: samples + "\\" + "\\hello.cpp".
  EXPECT_EQ(show("/w/db/Show/99/hello.cpp").body.str(), messagePage(9, samplePath("\\hello.cpp")));
}

TEST_F(Show, HtmlFilesAndMessages) {
  writeFile(samples + "/hello/page.HTM", "<html><body>&amp;\f\x80</body></html>");
  writeFile(samples + "/hello/empty.htm", "");
  writeFile(samples + "/hello/empty.txt", "");
  writeFile(samples + "/hello/feed.txt", "a\fb");
  writeFile(samples + "/hello/high.txt", "caf\xc3\xa9");
  writeFile(samples + "/hello/lines.txt", "\r\n\n\r");
  writeFile(samples + "/hello/a&b<c>.txt", "x");
  // A ".HTM" file in any case is passed through untouched, even with a form feed and a high byte.
  // An empty file gives message 10. Text that isDisplayableText rejects gives message 11. In
  // "\r\n\n\r" only the CRLF pair becomes "\n", and the lone "\r" is kept. The title is escaped.
  const std::pair<const char*, std::string> cases[] = {
      {"page.HTM$hello", "<html><body>&amp;\f\x80</body></html>"},
      {"empty.htm$hello", messagePage(10, samplePath("hello\\empty.htm"))},
      {"empty.txt$hello", messagePage(10, samplePath("hello\\empty.txt"))},
      {"feed.txt$hello", messagePage(11, samplePath("hello\\feed.txt"))},
      {"high.txt$hello", messagePage(11, samplePath("hello\\high.txt"))},
      {"lines.txt$hello", textPage("lines.txt", "\n\n\r")},
      {"a&b<c>.txt$hello", textPage("a&amp;b&lt;c&gt;.txt", "x")},
      {"missing.cpp$hello", messagePage(9, samplePath("hello\\missing.cpp"))},
      {"$hello", messagePage(9, samplePath("hello\\"))},
      {"hello.cpp$nothere", messagePage(9, samplePath("nothere\\hello.cpp"))},
  };
  for (const auto& [file, body] : cases)
    EXPECT_EQ(show("/w/db/Show/3/" + std::string(file)).body.str(), body) << file;
}

TEST_F(Show, PathsThatLeaveTheSamplesDirectoryAreRefused) {
  writeFile(dir / "secret.txt", "secret");
  // The message shows the path as it was joined. In the file part "\" became "/", and the join is
  // samplesDir + "\\" + directory + "\\" + file. For example, "..\\secret.txt$" gives
  // "\\../secret.txt". A drive such as "C:" is refused as well.
  const std::pair<const char*, const char*> cases[] = {
      {"/w/db/Show/3/..\\secret.txt$", "\\../secret.txt"},
      {"/w/db/Show/3/secret.txt$..", "..\\secret.txt"},
      {"/w/db/Show/3/secret.txt$hello\\..\\..", "hello/../..\\secret.txt"},
      {"/w/db/Show/3/C:\\secret.txt$hello", "hello\\C:/secret.txt"},
      {"/w/db/Show/3/secret.txt$C:", "C:\\secret.txt"},
  };
  for (const auto& [path, relative] : cases)
    EXPECT_EQ(show(path).body.str(), messagePage(9, samples + "\\" + relative)) << path;

  // Without a samples directory the path is relative to the working directory, and a leading
  // separator would make it absolute.
  globalConfig.samplesDir = "";
  // With an empty samplesDir the path is relative to this directory; the fixture's TearDown moves
  // back.
  std::filesystem::current_path(samples);
  EXPECT_EQ(show("/w/db/Show/3/hello.cpp$hello").body.str(), textPage("hello.cpp", helloText));
  // The temporary path without its leading "/". After the "\\" that the join puts in front, it
  // would name the same file absolutely, and the request is refused.
  std::string absolute = dir.path().substr(1) + "/secret.txt";
  EXPECT_EQ(show("/w/db/Show/x/" + absolute).body.str(), messagePage(9, "\\" + absolute));
  EXPECT_EQ(show("/w/db/Show/3/" + std::string("secret.txt$/") + dir.path()).body,
            messagePage(9, "/" + dir.path() + "\\secret.txt"));
}

// Answers 1 only for non-empty text made of printable ASCII, space, tab, CR and LF. Form feed,
// NUL, DEL, bell and any byte of 0x80 or above give 0. The NUL case is built with its length so
// that the NUL byte is really part of the string.
TEST(DisplayableText, PrintableBytesOnly) {
  const std::pair<std::string, int> cases[] = {
      {"plain text", 1},   {"tab\tand\r\nlines\r", 1},
      {"\n\n", 1},         {"", 0},
      {"form\ffeed", 0},   {std::string("nul\0", 4), 0},
      {"del\x7f", 0},      {"high\xa0", 0},
      {"~ and space ", 1}, {"bell\a", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isDisplayableText(text), expected) << text;
}

}  // namespace
