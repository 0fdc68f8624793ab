// Files that are not what they should be, through the real program: a damaged message catalog
// and FIFOs in place of the files a request reads answer promptly with the pages the program
// gives for a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/samples_fixture.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// Far above the milliseconds a run takes: it only stops a run that waits forever.
constexpr double hangGuardSeconds = 60;

const std::string noCatalogPage =
    htmlHeader + head + "Error - could not open message vatalog zolv.cat";

void putWord(std::string& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

TimedResult runGuarded(const ProgramRun& run) {
  TimedResult r = runProgramWithin(run, hangGuardSeconds);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  return r;
}

}  // namespace

TEST(PlatformBounds, DamagedCatalogAnswersTheBuiltInTexts) {
  const std::string sound = readFile(builtCatalog());
  ASSERT_GT(sound.size(), 100u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  auto withWord = [&](size_t at, uint32_t value) {
    std::string bytes = sound;
    putWord(bytes, at, value);
    return bytes;
  };
  cases.push_back({"plane size zero", withWord(4, 0)});
  cases.push_back({"huge plane size", withWord(4, 0x7fffffff)});
  cases.push_back({"plane size one past the file", withWord(4, uint32_t(sound.size() / 24))});
  cases.push_back({"plane depth zero", withWord(8, 0)});
  cases.push_back({"huge plane depth", withWord(8, 0xffffffff)});
  cases.push_back({"no magic", withWord(0, 0)});
  cases.push_back({"text offset past the end", withWord(12 + 8, 0x40000000)});
  for (size_t length : {size_t(0), size_t(3), size_t(11), size_t(12), size_t(200), sound.size() / 2,
                        sound.size() - 1})
    cases.push_back({"cut", sound.substr(0, length)});

  TempDir dir;
  ProgramRun run;
  run.env = {{"NLSPATH", dir / "%N"}};
  run.workingDirectory = dir.path();
  for (const Case& c : cases) {
    writeFile(dir / "zolv.cat", c.bytes);
    EXPECT_EQ(runGuarded(run).output, noCatalogPage)
        << c.name << ", " << c.bytes.size() << " bytes";
  }

  // The check passes the sound catalog, found through the same path.
  writeFile(dir / "zolv.cat", sound);
  EXPECT_EQ(runGuarded(run).output,
            htmlHeader + head +
                "<h2>Empty request</h2><p>The request named no operation.</p></body></html>");
}

// Each case puts a FIFO, with no writer, where a run reads a file; the run must answer as it
// does when the file is missing.
class FifoInPlace : public SamplesRun {
 protected:
  void expectAnswersAsMissing(const char* name, const std::string& fifo, const ProgramRun& run) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
    TimedResult withFifo = runGuarded(run);
    unlink(fifo.c_str());
    TimedResult missing = runGuarded(run);
    EXPECT_EQ(withFifo.output, missing.output) << name;
    EXPECT_NE(missing.output.find("<html>"), std::string::npos) << name << ": " << missing.output;
  }
};

TEST_F(FifoInPlace, AnswersAsAMissingFile) {
  makeDirectories(dir / "docs");
  ProgramRun pdf;
  pdf.env = {{"REQUEST_METHOD", "DEBUG_POST"},
             {"POST", "op=pdf file=manual.pdf"},
             {"ZOLV_HLP", dir / "docs"},
             {"NLSPATH", dir / "cat/%N"}};
  pdf.workingDirectory = dir / "work";
  std::filesystem::copy_file(builtCatalog(), dir / "cat/zolv.cat");
  expectAnswersAsMissing("PDF file", dir / "docs/manual.pdf", pdf);

  expectAnswersAsMissing("sample file", samples + "/hello/pipe.cpp",
                         path("/w/db/Show/3/pipe.cpp$hello"));

  // The registry is read at start-up, so every request of the edition would wait on it.
  ProgramRun registry = run({{"ZOLV_REGISTRY", dir / "work/settings.reg"}});
  registry.env.erase("HTML_DOC_ROOT");
  writeFile(dir / "work/qnczolv.ini", "I:\\ini\nsecond\nini.cat\n");
  expectAnswersAsMissing("registry file", dir / "work/settings.reg", registry);

  ProgramRun settings;
  settings.workingDirectory = dir / "work";
  expectAnswersAsMissing("settings file", dir / "work/zolv.ini", settings);

  ProgramRun catalog = settings;
  catalog.env = {{"NLSPATH", dir / "work/%N"}};
  expectAnswersAsMissing("catalog", dir / "work/zolv.cat", catalog);
}
