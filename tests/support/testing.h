// Test support: temporary directories, files, and running the built program as a web server
// would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Whether this build runs under the address sanitizer, which slows the program several times
// and pads its memory, so that peak-memory figures say nothing about the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizerBuild = true;
#else
constexpr bool sanitizerBuild = false;
#endif

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes bytes to a file, creating its parent directories.
void writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
void makeDirectories(const std::string& path);

// How to run the program: argv[0] chooses the edition, the environment is exactly `env`.
struct ProgramRun {
  std::string argv0 = "zolv";
  std::vector<std::string> args;  // after argv[0]
  std::map<std::string, std::string> env;
  std::string input;             // standard input
  std::string workingDirectory;  // empty: the test's own
  std::string program = ZOLV_BINARY;
  // When not 0, runProgramWithin kills the program once its standard output holds more bytes
  // than this, so that a runaway page fails quickly instead of filling the memory.
  size_t outputLimit = 0;
  // When set, standard input stays open after `input` until the program ends, as a writer that
  // keeps its end open would leave it: a program that reads past its input waits.
  bool keepInputOpen = false;
  // When not 0, the program may write files of at most this many bytes (RLIMIT_FSIZE): a write
  // beyond it kills the program with SIGXFSZ, or, with failWritesBeyondLimit, fails as a write
  // to a full disk does.
  uint64_t fileSizeLimit = 0;
  bool failWritesBeyondLimit = false;
  // When set, called with the program's process id as soon as it is started, so that a test
  // can stop and continue it to order it against another run.
  std::function<void(int)> started;
};

struct RunResult {
  std::string output;      // standard output, exact bytes
  std::string errors;      // standard error
  int status = -1;         // exit status, or 128 + signal
  long peakKilobytes = 0;  // the child's peak resident memory (ru_maxrss)
  double cpuSeconds = 0;   // the child's user and system time (rusage)
};

RunResult runProgram(const ProgramRun& run);

struct TimedResult {
  std::string output;      // standard output, exact bytes
  std::string errors;      // standard error
  int status = -1;         // exit status, or 128 + signal
  bool timedOut = false;   // killed at the limit
  bool outputCut = false;  // killed when its output passed ProgramRun::outputLimit
  double seconds = 0;      // wall-clock time until it ended or was killed
  long peakKilobytes = 0;  // the child's peak resident memory (ru_maxrss)
  double cpuSeconds = 0;   // the child's user and system time (rusage)
};

// Runs the program as runProgram does, killing it when it runs longer than `limitSeconds` (a
// guard against a hang, never a measure of speed: compare cpuSeconds, peakKilobytes or output
// sizes of two input sizes instead). Standard input is fed as the program reads it.
TimedResult runProgramWithin(const ProgramRun& run, double limitSeconds);
// Also known as Run; inside a TEST body write testing_support::Run or ProgramRun, since plain
// Run names gtest's own member function there.
using Run = ProgramRun;

// Runs a command (no shell) and answers its exit status; its output goes to `output` when given.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::string& workingDirectory = "");

// The catalog built from the repository's message source.
inline std::string builtCatalog() { return ZOLV_CATALOG; }
// Builds a catalog from a message source text with gencat --new; answers its path.
std::string buildCatalog(const std::string& directory, const std::string& name,
                         const std::string& source);

// The least CPU time of the calling thread that `work` took over `runs` calls. Work measured so
// is compared between two input sizes; CPU time, unlike wall-clock time, hardly moves with the
// load of the machine, and the least of a few runs drops what little does.
double leastCpuSeconds(int runs, const std::function<void()>& work);

// "Content-Type: text/html" header etc. with CR LF line ends: every "\n" turned into "\r\n".
std::string crlf(const std::string& text);

// The text `times` times over.
std::string repeat(const std::string& text, size_t times);

}  // namespace testing_support
