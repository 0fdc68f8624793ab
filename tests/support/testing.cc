// Test support over POSIX: temporary directories and child processes.
#include "tests/support/testing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Provides the POSIX helpers the tests share: a self-removing temporary directory, whole-file
// reads and writes, and child-process runners. runProgramWithin, runProgram and runCommand all go
// through spawnAndCollect, which forks, wires three pipes, feeds standard input and drains both
// outputs with poll until they close, the time limit passes or the output limit is exceeded, then
// reaps the child and reports its status, time and resource use. Smaller helpers compile message
// catalogs with gencat, time work by its least thread CPU time, and rewrite text.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zolv-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

// Errors are swallowed because a destructor must not throw.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void makeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  // Parents are made so tests can write nested paths directly.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Runs argv with the environment (nullptr: inherit), feeds `input` as the child reads it, and
// collects both outputs; the child is killed when it runs longer than `limitSeconds` or, when
// `outputLimit` is not 0, writes more than that many bytes to its standard output.
TimedResult spawnAndCollect(const std::string& program, const std::vector<std::string>& argv,
                            const std::vector<std::string>* env, const std::string& input,
                            const std::string& workingDirectory, double limitSeconds,
                            size_t outputLimit = 0, bool keepInputOpen = false,
                            uint64_t fileSizeLimit = 0, bool failWritesBeyondLimit = false,
                            const std::function<void(int)>& started = nullptr) {
  // const_cast only suits exec's signature; argv and env outlive the exec call.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }

  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The child must drop its copy of inPipe[1], or its standard input would never reach end of
    // file.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // 126 marks a setup failure and 127 a failed exec, so both show up in the status.
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    if (fileSizeLimit) {
      rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      // An ignored signal stays ignored across execve.
      if (failWritesBeyondLimit) signal(SIGXFSZ, SIG_IGN);
    }
    if (env)
      execve(program.c_str(), args.data(), envp.data());
    else
      execvp(program.c_str(), args.data());
    _exit(127);
  }
  // Closing the child's ends lets the parent's reads see end of file once the child exits.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (started) started(pid);
  signal(SIGPIPE, SIG_IGN);
  int inFd = inPipe[1];
  // Non-blocking writes return a partial count instead of stalling while the child waits for its
  // full output pipes to be read.
  fcntl(inFd, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  // Standard input is written while inFd is polled; it is closed once written unless it is kept
  // open until the child ends.
  bool feeding = !input.empty();
  if (!feeding && !keepInputOpen) {
    close(inFd);
    inFd = -1;
  }

  TimedResult result;
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // The +1 keeps poll from spinning with a zero timeout: 0.4 ms left gives int(0.4) + 1 = 1 ms.
    double left = limitSeconds - elapsed();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    if (feeding) fds.push_back({inFd, POLLOUT, 0});
    // A failed poll, such as one interrupted by a signal, just loops; the time check still bounds
    // the loop.
    if (poll(fds.data(), fds.size(), int(left * 1000) + 1) < 0) continue;
    for (pollfd& p : fds) {
      if (!p.revents) continue;
      if (feeding && p.fd == inFd) {
        ssize_t n = write(inFd, input.data() + written, input.size() - written);
        if (n > 0) written += size_t(n);
        // EAGAIN waits for the next POLLOUT; any other error, such as the child closing its input,
        // ends feeding.
        if ((n < 0 && errno != EAGAIN) || written == input.size()) {
          feeding = false;
          if (!keepInputOpen) {
            close(inFd);
            inFd = -1;
          }
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      bool isOut = p.fd == outPipe[0];
      // A hangup with no data reads 0, which closes that stream.
      if (n <= 0)
        (isOut ? outOpen : errOpen) = false;
      else
        (isOut ? result.output : result.errors).append(buffer, size_t(n));
    }
    // Checked once per round, so output may exceed the limit by up to one chunk per stream before
    // the kill.
    if (outputLimit && result.output.size() > outputLimit) {
      result.outputCut = true;
      kill(pid, SIGKILL);
      break;
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.seconds = elapsed();
  result.peakKilobytes = long(usage.ru_maxrss);
  result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A signal becomes 128 plus its number as in the shell: SIGKILL (9) gives 137.
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);
  return result;
}

// Long enough for any sound run of the suites, short enough that a hang fails the test.
constexpr double defaultLimitSeconds = 600;

}  // namespace

TimedResult runProgramWithin(const ProgramRun& run, double limitSeconds) {
  std::vector<std::string> argv{run.argv0};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env;
  // The environment is replaced, not inherited, and execve does no PATH search, so run.program
  // must be a path.
  for (const auto& [name, value] : run.env) env.push_back(name + "=" + value);
  // Sanitizer settings of the test run reach the program too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    // A value set in run.env wins over the test run's own.
    if (value && !run.env.count(name)) env.push_back(std::string(name) + "=" + value);
  }
  return spawnAndCollect(run.program, argv, &env, run.input, run.workingDirectory, limitSeconds,
                         run.outputLimit, run.keepInputOpen, run.fileSizeLimit,
                         run.failWritesBeyondLimit, run.started);
}

RunResult runProgram(const ProgramRun& run) {
  TimedResult timed = runProgramWithin(run, defaultLimitSeconds);
  return RunResult{std::move(timed.output), std::move(timed.errors), timed.status,
                   timed.peakKilobytes, timed.cpuSeconds};
}

int runCommand(const std::vector<std::string>& argv, std::string* output,
               const std::string& workingDirectory) {
  TimedResult result =
      spawnAndCollect(argv.at(0), argv, nullptr, "", workingDirectory, defaultLimitSeconds);
  if (output) *output = result.output;
  return result.status;
}

std::string buildCatalog(const std::string& directory, const std::string& name,
                         const std::string& source) {
  // The catalog goes to the path without an extension; "--new" makes gencat write it afresh
  // instead of merging into an existing one.
  std::string msg = directory + "/" + name + ".msg";
  std::string cat = directory + "/" + name;
  writeFile(msg, source);
  runCommand({"gencat", "--new", cat, msg});
  return cat;
}

// The least of several runs filters out interruptions; the thread CPU clock counts only this
// thread's work. Zero or fewer runs give 0.
double leastCpuSeconds(int runs, const std::function<void()>& work) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  };
  double least = 0;
  for (int i = 0; i < runs; ++i) {
    double start = now();
    work();
    double spent = now() - start;
    if (i == 0 || spent < least) least = spent;
  }
  return least;
}

// "a\nb" becomes "a\r\nb"; an existing "\r\n" becomes "\r\r\n".
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Zero times gives an empty string.
std::string repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace testing_support
