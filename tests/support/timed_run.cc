// The time-limited program run: one child process, its pipes polled against a deadline.
#include "tests/support/timed_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace testing_support {

// The argument and environment arrays are built before fork, so between fork and execve the child
// only moves descriptors, changes directory and execs.
TimedResult runProgramWithin(const ProgramRun& run, double limitSeconds) {
  std::vector<std::string> argv{run.argv0};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env;
  for (const auto& [name, value] : run.env) env.push_back(name + "=" + value);
  // The run's environment replaces the test's entirely, except that sanitizer options set for the
  // test are passed on unless the run sets them itself.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value && !run.env.count(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child must close every original pipe descriptor, its own copy of stdin's write end
    // included; otherwise that end stays open and the program never sees end of input.
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // Exit status 126 marks a working directory that could not be entered and 127 an execve that
    // failed, so both show up in `status` like any other exit.
    if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    execve(run.program.c_str(), args.data(), envp.data());
    _exit(127);
  }
  // Closing the child's ends here lets reads on the output pipes reach end of file once the child
  // exits.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // Ignoring SIGPIPE turns a write to a program that has already exited into an error return,
  // instead of a signal that kills the test process.
  signal(SIGPIPE, SIG_IGN);
  int inFd = inPipe[1];
  // Non-blocking writes hand over only what the pipe takes, so the loop keeps draining output;
  // blocking writes could deadlock with a child blocked on a full output pipe.
  fcntl(inFd, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  // With no input, closing at once gives the program end of input on its first read.
  if (run.input.empty()) {
    close(inFd);
    inFd = -1;
  }

  TimedResult result;
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool outOpen = true, errOpen = true;
  // The loop ends when both output streams reach end of file, or at the deadline.
  while (outOpen || errOpen) {
    double left = limitSeconds - elapsed();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    // The timeout is rounded up by one millisecond: with 0.0004 s left, int(0.4) is 0, and poll
    // would return at once and spin.
    int ready = poll(fds.data(), fds.size(), int(left * 1000) + 1);
    if (ready < 0) continue;
    for (pollfd& p : fds) {
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t n = write(inFd, run.input.data() + written, run.input.size() - written);
        if (n > 0) written += size_t(n);
        // Once all input is written, or a write fails other than with EAGAIN (such as EPIPE), the
        // end is closed; this stops polling it and signals end of input.
        if ((n < 0 && errno != EAGAIN) || written == run.input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      bool isOut = p.fd == outPipe[0];
      // A read of 0 (end of file) or an error closes that stream for the loop.
      if (n <= 0)
        (isOut ? outOpen : errOpen) = false;
      else
        (isOut ? result.output : result.errors).append(buffer, size_t(n));
    }
  }
  // After a timeout the input end may still be open.
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  // This reaps the child in every case; a child killed at the deadline ends with status 128 + 9 =
  // 137.
  waitpid(pid, &status, 0);
  result.seconds = elapsed();
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
