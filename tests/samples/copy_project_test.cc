// The "copyprj" operation: local test, target and confirmation dialogue, the flat copy and the
// entries that are passed over.
#include "samples/copy_project.h"

#include <gtest/gtest.h>

#include "tests/samples/sample_fixture.h"

using namespace testing_support;

namespace {

// SetUp lays out a project under hello with "sub" and "res" directories, a second directory
// "other", and files outside the samples directory. A copy that climbed out would show up as
// changes to those files.
class CopyProject : public SampleFixture {
 protected:
  void SetUp() override {
    SampleFixture::SetUp();
    writeFile(samples + "/hello/hello.qcf", "project");
    writeFile(samples + "/hello/hello.cpp", "int main() {}\n");
    writeFile(samples + "/hello/sub/deep.txt", "not listed");
    writeFile(samples + "/hello/res/hello.ico", "icon");
    writeFile(samples + "/other/o.txt", "other");
    writeFile(dir / "secret/s.txt", "secret");
    writeFile(dir / "s.txt", "secret too");
    target = dir / "target";
    setenv("REMOTE_ADDR", "127.0.0.1", 1);
  }

  // Every request names hello.qcf as the project file, and the data adds the target, the directory
  // list and the answer.
  Request copy(const std::string& data) {
    Request request = Request::parse("", "op=copyprj file=hello.qcf " + data);
    request.readEnvironment();
    handleCopyProject(request);
    return request;
  }
  // Message 27 with "0" is the page for a finished copy.
  std::string copied() { return messagePage(27, "0"); }

  std::string target;
};

TEST_F(CopyProject, OnlyLocalRequests) {
  for (const char* remote : {"127.0.0.1 ", "::1", "127.0.0.2", ""}) {
    setenv("REMOTE_ADDR", remote, 1);
    EXPECT_EQ(copy("targetdir=" + target + " dirs=hello create=yes").body.str(),
              messagePage(17, remote));
  }
  unsetenv("REMOTE_ADDR");
  EXPECT_EQ(copy("targetdir=" + target + " dirs=hello create=yes").body.str(), messagePage(17));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A missing or empty target, the placeholder "%TARGETDIR%" left as it is, or a value such as "%x"
// each give message 23.
TEST_F(CopyProject, NoTarget) {
  for (const char* data :
       {"dirs=hello", "targetdir= dirs=hello", "targetdir=%TARGETDIR% dirs=hello",
        "targetdir=%x dirs=hello create=yes"})
    EXPECT_EQ(copy(data).body.str(), messagePage(23)) << data;
}

// Each listed directory's own files are copied, not its subdirectories. The first entry's files
// land in the target itself, and an entry below it, here hello/res, lands at the same relative
// place, so the icon ends up in "res". Files already in the target are not replaced.
TEST_F(CopyProject, CopiesTheListedDirectoriesFlat) {
  makeDirectories(target);
  writeFile(target + "/hello.cpp", "mine");
  Request request = copy("targetdir=" + target + " dirs=hello;hello/res;other");
  EXPECT_EQ(request.body.str(), copied());
  EXPECT_EQ(request.target.str(), "");
  EXPECT_EQ(readFile(target + "/hello.qcf"), "project");
  EXPECT_EQ(readFile(target + "/hello.cpp"), "mine");  // never overwritten
  EXPECT_EQ(readFile(target + "/res/hello.ico"), "icon");
  EXPECT_FALSE(std::filesystem::exists(target + "/sub"));
  EXPECT_FALSE(std::filesystem::exists(target + "/res/sub"));
  // An entry that is not under the first is passed over: nothing lands beside the target.
  EXPECT_FALSE(std::filesystem::exists(target + "other"));
  EXPECT_FALSE(std::filesystem::exists(target + "/o.txt"));
}

// The target "work" and the samples directory, with its trailing backslash, are both taken
// relative to the current directory. A backslash in an entry acts as a separator. The current
// directory is unchanged after the copy.
TEST_F(CopyProject, RelativeTargetAndSamplesDirectory) {
  std::filesystem::current_path(dir.path());
  globalConfig.samplesDir = "samples\\";
  EXPECT_EQ(copy("targetdir=work dirs=hello;hello\\res create=yes").body.str(), copied());
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
  EXPECT_EQ(readFile(dir / "work/hello.qcf"), "project");
  EXPECT_EQ(readFile(dir / "work/res/hello.ico"), "icon");
}

// Until create is "yes" in some case, message 25 asks for confirmation. The page's "%EXE%" is
// replaced by the program name before it is compared. "No" gives message 26. Neither answer
// creates the target.
TEST_F(CopyProject, ConfirmationDialogue) {
  // No answer yet: the confirmation page with "%EXE%" as the program's name, nothing created.
  for (const char* answer : {"", " create=maybe"}) {
    Request asked = copy("targetdir=" + target + " dirs=hello;hello/res" + answer);
    std::string page = messagePage(25, target, "hello.qcf", asked.node, "hello;hello/res");
    ASSERT_NE(page.find("%EXE%"), std::string::npos);
    for (size_t at; (at = page.find("%EXE%")) != std::string::npos;) page.replace(at, 5, "qnczolv");
    EXPECT_EQ(asked.body.str(), page);
  }
  EXPECT_FALSE(std::filesystem::exists(target));

  EXPECT_EQ(copy("targetdir=" + target + " dirs=hello create=No").body.str(), messagePage(26));
  EXPECT_FALSE(std::filesystem::exists(target));

  EXPECT_EQ(copy("targetdir=" + target + " dirs=hello create=YES").body.str(), copied());
  EXPECT_EQ(readFile(target + "/hello.cpp"), "int main() {}\n");

  // One level only: a missing parent cannot be created.
  std::string deep = dir / "no/such/place";
  // Only the last directory of the target is created, so a target under a missing parent gives
  // message 24 and nothing is made.
  EXPECT_EQ(copy("targetdir=" + deep + " dirs=hello create=yes").body.str(), messagePage(24, deep));
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// Entries that climb with "..", name a drive or start at a root are skipped, and the copy still
// reports success.
TEST_F(CopyProject, EntriesThatClimbOutArePassedOver) {
  makeDirectories(target);
  auto before = snapshot(dir.path());
  Request request =
      copy("targetdir=" + target +
           " dirs=hello;..\\secret;..;hello\\..\\..;C:\\temp;\\secret;/secret;..hello;"
           "x/../../secret");
  EXPECT_EQ(request.body.str(), copied());
  auto after = snapshot(dir.path());
  // Only the first entry's files were added, all inside the target.
  for (const auto& [path, content] : before) EXPECT_EQ(after[path], content) << path;
  std::vector<std::string> added;
  for (const auto& [path, content] : after)
    if (!before.count(path)) added.push_back(path);
  EXPECT_EQ(added, (std::vector<std::string>{target + "/hello.cpp", target + "/hello.qcf"}));
}

// No "dirs", or a "dirs" entry that does not exist, still reports a finished copy and leaves the
// target empty.
TEST_F(CopyProject, NothingListed) {
  makeDirectories(target);
  EXPECT_EQ(copy("targetdir=" + target).body.str(), copied());
  EXPECT_EQ(copy("targetdir=" + target + " dirs=missing").body.str(), copied());
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
