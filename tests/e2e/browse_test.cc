// The "browse" operation run as the web server runs it: local and server tests, confinement,
// and the development environment started with the set-up script's environment.
#include "tests/e2e/samples_fixture.h"

using namespace testing_support;

namespace {

using Samples = SamplesRun;

TEST_F(Samples, BrowseStartsTheDevelopmentEnvironment) {
  // The headers make the request come from a same-origin page at a loopback host name. The
  // recorded arguments show the project was taken from the hello directory of the
  // semicolon-separated list.
  std::string request = "op=browse&file=hello.qcf&dirs=hello;hello/res";
  // From the server's own pages, opened at a loopback name.
  RunResult r = runProgram(post(request, {{"PATH", "/usr/bin:/bin"},
                                          {"HTTP_HOST", "localhost:8080"},
                                          {"HTTP_ORIGIN", "http://localhost:8080"},
                                          {"HTTP_SEC_FETCH_SITE", "same-origin"}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, htmlHeader + head +
                          "<h2>Started</h2><p>The development environment is starting.</p>"
                          "</body></html>");
  // The program answers at once. The started environment writes a record, which the test waits
  // for.
  StartRecord seen;
  ASSERT_TRUE(waitForRecord(record, seen));
  std::string projectPath = windowsPath(samples + "\\hello\\hello.qcf");
  EXPECT_EQ(seen.arguments, std::vector<std::string>{projectPath});
  // The recorded environment holds the install directory, with the install's bin placed before the
  // caller's PATH using ";" as separator.
  EXPECT_EQ(seen.environment, (std::vector<std::string>{
                                  "QNCPPMAIN=" + install,
                                  "PATH=" + install + "\\bin;/usr/bin:/bin",
                                  "INCLUDE=" + install + "\\include",
                              }));
  // The environment starts in the run's working directory, compared after resolving links. No
  // hello.ttt is left beside the project.
  EXPECT_EQ(seen.workingDirectory, std::filesystem::canonical(dir / "work").string());
  EXPECT_FALSE(std::filesystem::exists(samples + "/hello/hello.ttt"));
}

TEST_F(Samples, BrowseRefusals) {
  std::string request = "op=browse&file=hello.qcf&dirs=hello";
  std::string projectPath = windowsPath(samples + "\\hello\\hello.qcf");
  const std::string cannotStart = htmlHeader + head +
                                  "<h2>Cannot start</h2><p>The development environment could "
                                  "not be started on ";
  // A SERVER_SOFTWARE value naming another server is refused, and the page names that server.
  EXPECT_EQ(runProgram(post(request, {{"SERVER_SOFTWARE", "Apache/2.4"}})).output,
            htmlHeader + head +
                "<h2>Wrong web server</h2><p>The development environment cannot be started "
                "through the web server Apache/2.4.</p></body></html>");
  // A REMOTE_ADDR of ::1 is refused, and the page shows the address.
  EXPECT_EQ(runProgram(post(request, {{"REMOTE_ADDR", "::1"}})).output,
            htmlHeader + head +
                "<h2>Local requests only</h2><p>The development environment can only be "
                "started from this machine, not from ::1.</p></body></html>");
  // A page of another site, open in the local browser.
  EXPECT_EQ(runProgram(post(request, {{"HTTP_HOST", "127.0.0.1:8080"},
                                      {"HTTP_ORIGIN", "http://evil.example:8081"}}))
                .output,
            htmlHeader + head +
                "<h2>Local requests only</h2><p>The development environment can only be "
                "started from this machine, not from http://evil.example:8081.</p></body></html>");
  // An image of another site, and a name that resolves here only for a while.
  const std::string notLocal = htmlHeader + head +
                               "<h2>Local requests only</h2><p>The development environment can "
                               "only be started from this machine, not from ";
  // A Sec-Fetch-Site value of cross-site is refused, and the page shows that value.
  EXPECT_EQ(runProgram(post(request, {{"HTTP_HOST", "127.0.0.1:8080"},
                                      {"HTTP_SEC_FETCH_SITE", "cross-site"}}))
                .output,
            notLocal + "cross-site.</p></body></html>");
  // A host name that is not a loopback literal is refused even with same-origin headers.
  EXPECT_EQ(runProgram(post(request, {{"HTTP_HOST", "rebind.example:8080"},
                                      {"HTTP_ORIGIN", "http://rebind.example:8080"},
                                      {"HTTP_SEC_FETCH_SITE", "same-origin"}}))
                .output,
            notLocal + "rebind.example:8080.</p></body></html>");
  std::string climbing = windowsPath(samples + "\\..\\..\\hello.qcf");
  // A dirs entry that climbs with ".." is not started. The page shows the path built from it.
  EXPECT_EQ(runProgram(post("op=browse&file=hello.qcf&dirs=..\\..")).output,
            cannotStart + climbing + ".</p></body></html>");
  // Without the execute bit the start fails, and the page names the project.
  chmod((install + "/bin/qncide.exe").c_str(), 0644);
  EXPECT_EQ(runProgram(post(request)).output, cannotStart + projectPath + ".</p></body></html>");
  // No refusal started anything: there is no record and no hello.ttt above the temporary
  // directory.
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "hello.ttt"));
}

}  // namespace
