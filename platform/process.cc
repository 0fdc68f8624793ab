// Detached process start over fork and exec: no shell, a session of its own, and a
// close-on-exec pipe that tells the starter whether the exec succeeded.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/file.h"

StringVector splitCommandLine(const SharedString& commandLine) {
  StringVector arguments;
  std::string argument;
  bool inArgument = false, quoted = false;
  for (char c : commandLine.str()) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.add(SharedString(argument));
      argument.clear();
      inArgument = false;
    } else {
      argument += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.add(SharedString(argument));
  return arguments;
}

namespace {

// The entries of an environment block, up to its first empty entry.
std::vector<std::string> blockEntries(const SharedString& block) {
  std::vector<std::string> entries;
  const std::string& bytes = block.str();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (end == start) break;
    entries.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// Closes every descriptor from `low` up, except `keep`. Only async-signal-safe calls.
void closeDescriptorsFrom(int low, int keep) {
  if (keep > low) {
    if (close_range(static_cast<unsigned>(low), static_cast<unsigned>(keep - 1), 0) != 0)
      for (int fd = low; fd < keep; ++fd) close(fd);
    low = keep + 1;
  }
  if (close_range(static_cast<unsigned>(low), UINT_MAX, 0) != 0) {
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = low; fd < max; ++fd)
      if (fd != keep) close(fd);
  }
}

// Reports errno through the pipe and ends the child.
[[noreturn]] void failChild(int reportFd) {
  int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The started program's side, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execDetached(const char* program, char* const* argv, char* const* envp,
                               int reportFd) {
  // The report pipe must not be one of the three standard descriptors about to be replaced.
  if (reportFd <= 2) {
    int moved = fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) failChild(reportFd);
    reportFd = moved;
  }
  // Signal dispositions and mask of this process are not the program's.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int null = open("/dev/null", O_RDWR);
  if (null < 0) failChild(reportFd);
  for (int fd = 0; fd <= 2; ++fd)
    if (null != fd && dup2(null, fd) < 0) failChild(reportFd);
  closeDescriptorsFrom(3, reportFd);
  execve(program, argv, envp);
  failChild(reportFd);
}

}  // namespace

SystemResult startDetachedProcess(const SharedString& commandLine,
                                  const SharedString& environmentBlock) {
  StringVector arguments = splitCommandLine(commandLine);
  if (arguments.size() == 0) return SystemResult::failed;
  arguments[0] = hostPath(arguments[0]);

  // Everything the child needs is prepared before the fork.
  std::vector<char*> argv;
  for (SharedString& argument : arguments) argv.push_back(argument.raw().data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = blockEntries(environmentBlock);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return lastSystemResult();

  // The intermediate child makes the session and leaves at once, so the program belongs to no
  // process of ours and nobody has to wait for it.
  pid_t intermediate = fork();
  if (intermediate < 0) {
    SystemResult result = lastSystemResult();
    close(report[0]);
    close(report[1]);
    return result;
  }
  if (intermediate == 0) {
    close(report[0]);
    if (setsid() < 0) failChild(report[1]);
    pid_t program = fork();
    if (program < 0) failChild(report[1]);
    if (program == 0) execDetached(argv[0], argv.data(), envp.data(), report[1]);
    _exit(0);
  }

  close(report[1]);
  int status = 0;
  retryOnInterrupt([&] { return waitpid(intermediate, &status, 0); });
  // The pipe closes without a word when the exec succeeded; otherwise it carries the errno of
  // the call that failed in a child.
  int error = 0;
  ssize_t got = retryOnInterrupt([&] { return read(report[0], &error, sizeof error); });
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error))
    return error == 0 ? SystemResult::failed : resultFromErrno(error);
  if (got != 0) return SystemResult::failed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SystemResult::ok : SystemResult::failed;
}
