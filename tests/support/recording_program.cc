// The recording program: a /bin/sh script that reads its own facts from /proc.
#include "tests/support/recording_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/testing.h"

namespace testing_support {

// Writes a shell script that records how it was started, and reads that record back into a
// StartRecord. The script lists its descriptors before opening its record file, writes everything
// to "<record>.part" and then renames it, so waitForRecord, which polls only for the final name,
// never sees a half-written record. The record is "arg:", "cwd:", "fd:" and "session:" lines, then
// an "env" line and the NUL-separated environment copied from /proc.
void writeRecordingProgram(const std::string& path, const std::string& recordPath) {
  // Only shell built-ins and absolute paths: the program may get no PATH at all.
  std::string script =
      "#!/bin/sh\n"
      "out='" +
      recordPath +
      "'\n"
      "fds=''\n"
      "for f in /proc/$$/fd/*; do fds=\"$fds${f##*/}:$(/bin/readlink \"$f\") \"; done\n"
      "{\n"
      "  for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
      "  printf 'cwd:%s\\n' \"$(pwd -P)\"\n"
      "  for f in $fds; do printf 'fd:%s\\n' \"$f\"; done\n"
      "  read -r pid rest < /proc/$$/stat\n"
      "  set -- $rest\n"
      "  printf 'session:%s\\n' \"$5\"\n"
      "  printf 'env\\n'\n"
      "  /bin/cat /proc/$$/environ\n"
      "} > \"$out.part\"\n"
      "/bin/mv \"$out.part\" \"$out\"\n";
  writeFile(path, script);
  // 0755 lets the script be executed directly.
  chmod(path.c_str(), 0755);
}

bool waitForRecord(const std::string& recordPath, StartRecord& record, int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (access(recordPath.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string text = readFile(recordPath);
  record = StartRecord();
  // The environment is split off first: its entries are NUL-separated and may contain newlines.
  size_t env = text.find("\nenv\n");
  std::istringstream lines(text.substr(0, env == std::string::npos ? text.size() : env));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("arg:", 0) == 0) record.arguments.push_back(line.substr(4));
    if (line.rfind("cwd:", 0) == 0) record.workingDirectory = line.substr(4);
    if (line.rfind("fd:", 0) == 0) record.openFiles.push_back(line.substr(3));
    // In the script, the stat fields after the pid are command, state, parent, process group,
    // session, so $5 is the session id.
    if (line.rfind("session:", 0) == 0) record.session = std::atoi(line.c_str() + 8);
  }
  if (env != std::string::npos) {
    // 5 skips the "\nenv\n" marker itself.
    std::string block = text.substr(env + 5);
    size_t start = 0;
    while (start < block.size()) {
      // The block ends in a NUL, so start passes the end after the last entry and no empty entry
      // is added.
      size_t end = block.find('\0', start);
      if (end == std::string::npos) end = block.size();
      record.environment.push_back(block.substr(start, end - start));
      start = end + 1;
    }
  }
  return true;
}

}  // namespace testing_support
