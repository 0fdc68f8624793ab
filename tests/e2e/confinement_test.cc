// Request-derived path parts that would lead out of their directory, run against every
// operation that opens or writes files by them: "pdf", "Show", "browse" and "copyprj".
#include "tests/e2e/samples_fixture.h"
#include "tests/samples/sample_fixture.h"

using namespace testing_support;

namespace {

using Samples = SamplesRun;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

TEST_F(Samples, HostileFormsAreRefusedByEveryOperation) {
  // Outside both the documentation root and the samples directory.
  const std::string secret = "TOP-SECRET-BYTES";
  writeFile(dir / "secret/s.txt", secret);
  writeFile(dir / "secret/s.qcf", secret);
  std::string target = dir / "work/T";
  makeDirectories(target);

  // Enough ".." to reach "/" from any directory of the test, then down into the secret's.
  std::string climb = "";
  for (int i = 0; i < 16; ++i) climb += "../";
  climb += dir.path().substr(1);
  // NAME stands for the secret directory or its file, by the slot the form is put in.
  const struct {
    std::string form;
    bool absolute;
  } forms[] = {
      {climb + "/NAME", false},
      {windowsPath(climb) + "\\NAME", false},
      {dir.path() + "/NAME", true},
      {windowsPath(dir.path()) + "\\NAME", true},
      // A NUL cuts the name down to the secret.
      {climb + "/NAME%00.htm", false},
      {windowsPath(climb) + "\\NAME%00x", false},
  };
  const std::string fileNotFound = htmlHeader + head + "<h2>File not found</h2>";
  const std::string copied =
      htmlHeader + head +
      "<h2>Project copied</h2><p>0 of the project's files could not be written.";
  // "browse" drops the separators at both ends of its parts: an absolute form becomes a path
  // under the samples directory, which has no such directory to write in.
  const std::string cannotStart = htmlHeader + head + "<h2>Cannot start</h2>";
  const std::string insideSamples = htmlHeader + head +
                                    "<h2>Directory not writable</h2><p>The project directory " +
                                    windowsPath(samples) + "\\";
  auto before = snapshot(dir.path());
  for (const auto& [form, absolute] : forms) {
    const std::string& refusedBrowse = absolute ? insideSamples : cannotStart;
    std::string file = replaced(form, "NAME", "secret/s.txt");
    std::string directory = replaced(form, "NAME", "secret");
    const struct {
      ProgramRun run;
      std::string answerStart;
    } runs[] = {
        {post("op=pdf&file=" + file), htmlHeader + head + "<h2>Document not found</h2>"},
        {path("/w/db/Show/0/" + file + "$hello"), fileNotFound},
        {path("/w/db/Show/0/s.txt$" + directory), fileNotFound},
        {post("op=browse&file=" + replaced(form, "NAME", "secret/s.qcf") + "&dirs=hello"),
         refusedBrowse},
        {post("op=browse&file=s.qcf&dirs=" + directory), refusedBrowse},
        {post("op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=" + directory), copied},
        // The first entry holds nothing; the second would be written outside the target.
        {post("op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=none;" + directory), copied},
    };
    for (const auto& [run, answerStart] : runs) {
      RunResult r = runProgram(run);
      std::string request = run.input.empty() ? run.env.at("PATH_INFO") : run.input;
      EXPECT_EQ(r.output.rfind(answerStart, 0), 0u) << request << "\n" << r.output;
      EXPECT_EQ(r.output.find(secret), std::string::npos) << request;
    }
  }
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
