// Bounds of the registry file through the real program, as a named edition reads it at start-up:
// one reading of the file per request, time in proportion to its size, and memory a small
// multiple of it, whatever shape its lines have.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/testing.h"

using namespace testing_support;

namespace {

constexpr bool sanitized = sanitizerBuild;
// Reading takes well under a second; the limit only stops a hang.
constexpr double guardSeconds = sanitized ? 240 : 60;

const std::string editionKey =
    "[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\Quenterra C++\\4.0\\HLP]\r\n"
    "\"HTML_DOC_ROOT\"=\"C:\\\\Orv\\\\doc\"\r\n";

// `count` numbered lines of a pattern holding one %06d (or none).
std::string numbered(const char* pattern, int count) {
  std::string text;
  char line[128];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, pattern, i);
    text += line;
  }
  return text;
}

// A few keys besides the deep ones, so that the table of paths has outgrown the size that is
// searched without hashing.
const std::string fillerKeys = numbered("[HKEY_CURRENT_USER\\Software\\Filler\\K%06d]\r\n", 32);

// The line of a key of `parts` parts below Software, or of its deletion with `mark` "-".
std::string deepKey(const char* mark, int parts) {
  return std::string("[") + mark + "HKEY_CURRENT_USER\\Software" +
         repeat("\\a", static_cast<size_t>(parts)) + "]\r\n";
}

struct Shape {
  const char* name;
  std::function<std::string(int)> lines;  // the file's body for a count
  // Held to the memory bound too. A root of its own for every key line holds a table of its
  // own, more than its short line: such a file is held to the time bound only.
  bool memoryBound = true;
};

const Shape shapes[] = {
    {"key lines",
     [](int n) { return numbered("[HKEY_CURRENT_USER\\Software\\Filler\\K%06d]\r\n", n); }},
    {"key lines under roots of their own",
     [](int n) { return numbered("[R%06d\\Software]\r\n", n); }, false},
    {"values of one key",
     [](int n) {
       return "[HKEY_CURRENT_USER\\Software\\Filler]\r\n" + numbered("\"V%06d\"=\"text\"\r\n", n);
     }},
    {"keys deleted one by one",
     [](int n) {
       return numbered("[HKEY_CURRENT_USER\\Software\\Filler\\K%06d]\r\n", n / 2) +
              numbered("[-HKEY_CURRENT_USER\\Software\\Filler\\K%06d]\r\n", n / 2);
     }},
    {"values deleted one by one",
     [](int n) {
       return "[HKEY_CURRENT_USER\\Software\\Filler]\r\n" +
              numbered("\"V%06d\"=\"text\"\r\n", n / 2) + numbered("\"V%06d\"=-\r\n", n / 2);
     }},
    {"empty lines", [](int n) { return numbered("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", 4 * n); }},
    // A key of n parts, whose standing is judged against every deleted path above it.
    {"one deep key and one deletion",
     [](int n) {
       return fillerKeys + "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n" + deepKey("", n);
     }},
    // A deleted path of n parts, which the memory bound holds to a few places, not one a part.
    {"one deep key deleted",
     [](int n) { return fillerKeys + deepKey("", n / 2) + deepKey("-", n / 2); }},
};

class RegistryBounds : public ::testing::Test {
 protected:
  // Writes the export file: its header, the body, and the edition's key at the very end.
  std::string writeRegistry(const std::string& name, const std::string& body) {
    std::string path = dir / name;
    writeFile(path, "Windows Registry Editor Version 5.00\r\n\r\n" + body + editionKey);
    return path;
  }
  // A request of the named edition qnczolv without its settings in the environment, so that
  // it reads all three from the registry file.
  ProgramRun edition(const std::string& registry) const {
    ProgramRun run;
    run.argv0 = "qnczolv";
    run.workingDirectory = dir / "work";
    run.env = {{"ZOLV_REGISTRY", registry}};
    return run;
  }
  // The run's answer names the edition's own catalog only when the registry gave the root;
  // without it the settings file of the working directory names another.
  static void expectRootFound(const TimedResult& result, const std::string& what) {
    EXPECT_FALSE(result.timedOut) << what;
    EXPECT_EQ(result.status, 0) << what;
    EXPECT_NE(result.output.find("could not open message vatalog qnccgi.cat"), std::string::npos)
        << what << "\n"
        << result.output.substr(0, 300);
  }
  // The run of three that took the least CPU time, which the load of the machine disturbs least.
  TimedResult leastCpuOfThree(const ProgramRun& run, const std::string& what) {
    TimedResult best;
    for (int i = 0; i < 3; ++i) {
      TimedResult result = runProgramWithin(run, guardSeconds);
      expectRootFound(result, what);
      if (i == 0 || result.cpuSeconds < best.cpuSeconds) best = result;
    }
    return best;
  }

  void SetUp() override { writeFile(dir / "work/qnczolv.ini", "I:\\ini\nsecond\nini.cat\n"); }

  TempDir dir;
};

}  // namespace

TEST_F(RegistryBounds, OneReadingOfTheFilePerRequest) {
  const char* strace = "/usr/bin/strace";
  if (access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // Without the user's keys each of the three settings falls back to the local machine's.
  std::string machineKey = editionKey;
  machineKey.replace(machineKey.find("CURRENT_USER"), 12, "LOCAL_MACHINE");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"the user's key", "Windows Registry Editor Version 5.00\r\n\r\n" + editionKey},
      {"the local machine's key only", "REGEDIT4\r\n\r\n" + machineKey},
  };
  for (const Case& c : cases) {
    std::string registry = dir / "once.reg";
    writeFile(registry, c.text);
    std::string trace = dir / "trace.txt";
    // strace starts the program by a name that chooses the edition.
    std::string program = dir / "qnczolv";
    if (access(program.c_str(), F_OK) != 0) {
      ASSERT_EQ(symlink(ZOLV_BINARY, program.c_str()), 0);
    }
    ProgramRun run = edition(registry);
    run.program = strace;
    run.argv0 = "strace";
    run.args = {"-f", "-qq", "-e", "trace=open,openat", "-o", trace, program};
    if (sanitized) {  // the leak check does not work under a tracer
      const char* options = std::getenv("ASAN_OPTIONS");
      run.env["ASAN_OPTIONS"] = std::string(options ? options : "") + ":detect_leaks=0";
    }
    TimedResult result = runProgramWithin(run, guardSeconds);
    expectRootFound(result, c.what);
    std::string lines = readFile(trace);
    size_t opens = 0;
    for (size_t at = lines.find(registry); at != std::string::npos;
         at = lines.find(registry, at + 1))
      ++opens;
    EXPECT_EQ(opens, 1u) << c.what << "\n" << lines;
  }
}

TEST_F(RegistryBounds, TimeGrowsWithTheLines) {
  // Ten times the count (of lines, or of a deep key's parts) takes about ten times as long; in
  // quadratic time it would take a hundred times as long.
  const int lines = 20'000;
  for (const Shape& shape : shapes) {
    std::string small = writeRegistry("small.reg", shape.lines(lines));
    std::string large = writeRegistry("large.reg", shape.lines(10 * lines));
    double smallSeconds = leastCpuOfThree(edition(small), shape.name).cpuSeconds;
    double largeSeconds = leastCpuOfThree(edition(large), shape.name).cpuSeconds;
    EXPECT_LT(largeSeconds / smallSeconds, 30)
        << shape.name << ": " << smallSeconds << " s and " << largeSeconds << " s of CPU time";
  }
}

TEST_F(RegistryBounds, MemoryIsASmallMultipleOfTheFile) {
  // The peak beyond a run with a tiny file, against the size of the file. Each line becomes a
  // key, a value or nothing: a key or a value takes up to two hundred bytes in memory, for a
  // line of twenty bytes and more.
  // A child's peak counts what it shared with this process before it started the program; the
  // sanitizers' shadow memory of a sanitized test process hides the program's own.
  if (sanitized) GTEST_SKIP() << "the peak of a sanitized test process hides the program's";
  const double multiple = 16;
  std::string tiny = writeRegistry("tiny.reg", "");
  for (const Shape& shape : shapes) {
    if (!shape.memoryBound) continue;
    std::string registry = writeRegistry("large.reg", shape.lines(300'000));
    // The tiny run beside the large one, so that both share the same amount of this process,
    // made as small as it goes.
    malloc_trim(0);
    long base = runProgramWithin(edition(tiny), guardSeconds).peakKilobytes;
    TimedResult result = runProgramWithin(edition(registry), guardSeconds);
    expectRootFound(result, shape.name);
    double fileKilobytes = static_cast<double>(std::filesystem::file_size(registry)) / 1024;
    double grown = static_cast<double>(result.peakKilobytes - base);
    EXPECT_LT(grown, multiple * fileKilobytes)
        << shape.name << ": " << grown << " KB more for a file of " << fileKilobytes << " KB";
    // Lines that hold nothing cost no more than the bytes that were read.
    if (std::string(shape.name) == "empty lines") {
      EXPECT_LT(grown, 2 * fileKilobytes + 1024) << grown << " KB for " << fileKilobytes << " KB";
    }
  }
}
