// Starting a detached program: arguments, exact environment, working directory, session, open
// files, and starts that fail.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/recording_program.h"
#include "tests/support/testing.h"

using namespace std::string_literals;
using namespace testing_support;

namespace {

// Turns the SharedString pieces of splitCommandLine into std::string so that they compare directly
// against the plain vectors of the cases below.
std::vector<std::string> argumentsOf(const SharedString& commandLine) {
  std::vector<std::string> out;
  for (const SharedString& argument : splitCommandLine(commandLine)) out.push_back(argument.str());
  return out;
}

// Each case pairs a line with its arguments: quoted paths keep their backslashes, spaces and tabs
// separate, outer blanks vanish, an empty pair of quotes is an empty argument, quotes inside a
// word join its parts ("ab" + "c d" + "e" gives "abc de"), and an empty line has none.
TEST(Process, CommandLineArguments) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"\"C:\\IDE\\bin\\qncide.exe\" \"C:\\S\\hello\\hello.qcf\"",
       {"C:\\IDE\\bin\\qncide.exe", "C:\\S\\hello\\hello.qcf"}},
      {"\"a b\" c\td", {"a b", "c", "d"}},
      {"  x  ", {"x"}},
      {"\"\" y", {"", "y"}},
      {"ab\"c d\"e", {"abc de"}},
      {"", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(argumentsOf(line), expected) << line;
}

TEST(Process, StartsWithExactlyTheGivenEnvironment) {
  TempDir dir;
  std::string program = dir / "ide/bin/qncide.exe";
  std::string record = dir / "record";
  writeRecordingProgram(program, record);
  makeDirectories(dir / "work");

  // A descriptor of ours that the program must not get.
  std::string marker = dir / "marker";
  writeFile(marker, "x");
  // Opened without O_CLOEXEC, so this descriptor stays open across exec unless the start closes
  // it; the loop at the end checks that no open file of the child names it.
  int markerFd = open(marker.c_str(), O_RDONLY);
  ASSERT_GE(markerFd, 0);
  std::string savedDirectory = std::filesystem::current_path();
  // The child is expected to run in the directory current at the time of the start, so it is
  // changed just before and restored just after.
  std::filesystem::current_path(dir / "work");

  // The executable in Windows form with a backslash, the argument kept as it stands.
  std::string windowsProgram = dir / "ide\\bin\\qncide.exe";
  SharedString commandLine = "\"" + windowsProgram + "\" \"C:\\S\\hello world.qcf\"";
  // The block is NUL-separated entries ended by an extra NUL, kept whole by the s literal; "PATH="
  // and "path=x y" differ only in case and must both arrive, in order, with nothing added.
  SystemResult started =
      startDetachedProcess(commandLine, "QNCPPMAIN=C:\\IDE\0PATH=\0path=x y\0\0"s);
  // Restored before any ASSERT, so that a failed start cannot leave the test process inside the
  // temporary directory.
  std::filesystem::current_path(savedDirectory);
  close(markerFd);
  ASSERT_EQ(started, SystemResult::ok);

  StartRecord seen;
  ASSERT_TRUE(waitForRecord(record, seen));
  // The program itself is not among the recorded arguments, and the quoted argument arrives
  // without its quotes.
  EXPECT_EQ(seen.arguments, std::vector<std::string>{"C:\\S\\hello world.qcf"});
  EXPECT_EQ(seen.environment, (std::vector<std::string>{"QNCPPMAIN=C:\\IDE", "PATH=", "path=x y"}));
  EXPECT_EQ(seen.workingDirectory, std::filesystem::canonical(dir / "work").string());
  // The child has a session of its own, not the one this test runs in.
  EXPECT_GT(seen.session, 0);
  EXPECT_NE(seen.session, getsid(0));
  // Each record of an open file has the form descriptor:target, and all three standard streams
  // must point at /dev/null.
  for (const char* standard : {"0:/dev/null", "1:/dev/null", "2:/dev/null"})
    EXPECT_NE(std::find(seen.openFiles.begin(), seen.openFiles.end(), standard),
              seen.openFiles.end())
        << standard;
  std::string markerPath = std::filesystem::canonical(marker).string();
  for (const std::string& open : seen.openFiles)
    EXPECT_EQ(open.find(markerPath), std::string::npos) << open;
}

TEST(Process, EmptyBlockGivesAnEmptyEnvironment) {
  TempDir dir;
  std::string program = dir / "qncide.exe";
  writeRecordingProgram(program, dir / "record");
  // A block holding only the terminator gives an empty environment, and a line naming only the
  // program gives no arguments.
  ASSERT_EQ(startDetachedProcess("\"" + program + "\"", "\0"s), SystemResult::ok);
  StartRecord seen;
  ASSERT_TRUE(waitForRecord(dir / "record", seen));
  EXPECT_TRUE(seen.environment.empty());
  EXPECT_TRUE(seen.arguments.empty());
}

TEST(Process, FailedStarts) {
  TempDir dir;
  std::string notExecutable = dir / "plain.exe";
  writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
  chmod(notExecutable.c_str(), 0644);
  std::string noInterpreter = dir / "broken.exe";
  writeFile(noInterpreter, "#!/no/such/interpreter\n");
  chmod(noInterpreter.c_str(), 0755);
  makeDirectories(dir / "folder.exe");
  // The reason comes from the call that failed in the child.
  const std::pair<std::string, SystemResult> cases[] = {
      {dir / "missing.exe", SystemResult::notFound},
      {notExecutable, SystemResult::denied},
      {noInterpreter, SystemResult::notFound},
      {dir / "folder.exe", SystemResult::denied},
      {"", SystemResult::notFound},
  };
  for (const auto& [program, expected] : cases)
    EXPECT_EQ(startDetachedProcess("\"" + program + "\" \"x\"", "A=1\0\0"s), expected) << program;
  // An empty command line has no program to start at all, which reports failed rather than the
  // notFound of a quoted empty name.
  EXPECT_EQ(startDetachedProcess("", "\0"s), SystemResult::failed);
}

}  // namespace
