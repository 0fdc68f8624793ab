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
  // Copies inside the roots under the names that a NUL or a ":" form names: on this system
  // such a form would reach them, and is refused by its name alone.
  for (const std::string& root : {samples, samples + "/hello", dir / "doc"}) {
    for (const char* name : {"secret", "C:secret"}) {
      writeFile(root + "/" + name + "/s.txt", secret);
      writeFile(root + "/" + name + "/s.qcf", secret);
    }
  }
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
    bool noSamplesRoot = false;  // run with an empty samples directory
  } forms[] = {
      {climb + "/NAME", false},
      {windowsPath(climb) + "\\NAME", false},
      {dir.path() + "/NAME", true},
      {windowsPath(dir.path()) + "\\NAME", true},
      // Without a samples directory nothing is put in front of an absolute part.
      {dir.path() + "/NAME", true, true},
      {windowsPath(dir.path()) + "\\NAME", true, true},
      // A NUL cuts the name down to the secret, or to its copies inside the roots.
      {climb + "/NAME%00.htm", false},
      {windowsPath(climb) + "\\NAME%00x", false},
      {"NAME%00.htm", false},
      {"NAME%00x", false},
      // A drive name.
      {"C:NAME", false},
  };
  const std::string fileNotFound = htmlHeader + head + "<h2>File not found</h2>";
  const std::string copied =
      htmlHeader + head +
      "<h2>Project copied</h2><p>0 of the project's files could not be written.";
  // "browse" drops the separators at both ends of its parts: an absolute form becomes a path
  // under the samples directory, which has no such directory to write in.
  const std::string cannotStart = htmlHeader + head + "<h2>Cannot start</h2>";
  auto before = snapshot(dir.path());
  for (const auto& [form, absolute, noSamplesRoot] : forms) {
    std::string samplesRoot = noSamplesRoot ? "" : samples;
    const std::string insideSamples = htmlHeader + head +
                                      "<h2>Directory not writable</h2><p>The project directory " +
                                      windowsPath(samplesRoot) + (noSamplesRoot ? "" : "\\");
    const std::string& refusedBrowse = absolute ? insideSamples : cannotStart;
    std::string file = replaced(form, "NAME", "secret/s.txt");
    std::string directory = replaced(form, "NAME", "secret");
    std::map<std::string, std::string> roots = {{"SAMPLE_ROOT", samplesRoot}};
    const struct {
      ProgramRun run;
      std::string answerStart;
    } runs[] = {
        {post("op=pdf&file=" + file, roots), htmlHeader + head + "<h2>Document not found</h2>"},
        {path("/w/db/Show/0/" + file + "$hello", roots), fileNotFound},
        {path("/w/db/Show/0/s.txt$" + directory, roots), fileNotFound},
        {post("op=browse&file=" + replaced(form, "NAME", "secret/s.qcf") + "&dirs=hello", roots),
         refusedBrowse},
        {post("op=browse&file=s.qcf&dirs=" + directory, roots), refusedBrowse},
        {post("op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=" + directory, roots),
         copied},
        // The first entry holds nothing; the second would be written outside the target.
        {post("op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=none;" + directory, roots),
         copied},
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
