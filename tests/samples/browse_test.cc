// The "browse" operation: local and server tests, confinement, write probe, set-up script and
// the start of the development environment.
#include "samples/browse.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/samples/sample_fixture.h"
#include "tests/support/recording_program.h"

using namespace testing_support;

namespace {

// Each test puts a recording program in place of the development environment's executable, so a
// start shows as the record file. It also sets a local address, the one accepted server software
// name and a short PATH. PATH is restored afterwards because later tests share the process
// environment.
class Browse : public SampleFixture {
 protected:
  void SetUp() override {
    SampleFixture::SetUp();
    record = dir / "record";
    writeRecordingProgram(install + "/bin/qncide.exe", record);
    writeFile(samples + "/hello/hello.qcf", "project");
    setenv("REMOTE_ADDR", "127.0.0.1", 1);
    setenv("SERVER_SOFTWARE", "Orv-KDS/4.0", 1);
    savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "/usr/bin:/bin", 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    SampleFixture::TearDown();
  }

  // Builds the request from the data alone, reads the CGI environment set in SetUp, and runs the
  // browse handler. The reply is left in the returned request's body.
  Request browse(const std::string& data) {
    Request request = Request::parse("", "op=browse " + data);
    request.readEnvironment();
    handleBrowse(request);
    return request;
  }
  // The project path of a project file under the samples directory.
  std::string projectPath(const std::string& projectFile) {
    // The samples directory is given in Windows form and joined with a backslash.
    return windowsForm(samples) + "\\" + projectFile;
  }
  // Only the recording program writes the record file, so its presence means the executable was
  // started.
  bool started() { return access(record.c_str(), F_OK) == 0; }

  std::string record, savedPath;
};

// The script's "set" lines, in either case, are applied in order. "%1" stands for the install
// directory, and "%NAME%" expands from variables already set, so PATH gains the current PATH.
// "@echo", "rem" and blank lines set nothing. The unset INCLUDE leaves only the install part.
TEST_F(Browse, StartsTheDevelopmentEnvironmentWithTheScriptsEnvironment) {
  writeFile(install + "/bin/setenv.bat",
            "@echo off\r\n"
            "rem the environment of the IDE\r\n"
            "set QNCPPMAIN=%1\r\n"
            "SET PATH=%QNCPPMAIN%\\bin;%PATH%\r\n"
            "\r\n"
            "set INCLUDE=%QNCPPMAIN%\\include;%INCLUDE%");
  std::filesystem::current_path(samples);
  Request request = browse("file=hello.qcf dirs=hello;hello/res");
  EXPECT_EQ(request.body.str(), messagePage(14));
  EXPECT_EQ(request.target.str(), "");

  // ASSERT ends the test if no record appears, because the field checks below would mean nothing.
  StartRecord seen;
  ASSERT_TRUE(waitForRecord(record, seen));
  EXPECT_EQ(seen.arguments, std::vector<std::string>{projectPath("hello\\hello.qcf")});
  EXPECT_EQ(seen.environment, (std::vector<std::string>{
                                  "QNCPPMAIN=" + install,
                                  "PATH=" + install + "\\bin;/usr/bin:/bin",
                                  "INCLUDE=" + install + "\\include",
                              }));
  EXPECT_EQ(seen.workingDirectory, std::filesystem::canonical(samples).string());
  // The probe left nothing behind.
  EXPECT_FALSE(std::filesystem::exists(samples + "/hello/hello.ttt"));
}

// Only the .cmd script exists here, and it is the one read. With PATH unset, "%LIB%" and "%PATH%"
// expand to nothing, and the leading empty parts are dropped, so LIB is the install directory plus
// "\lib".
TEST_F(Browse, CmdScriptAndUnsetPath) {
  writeFile(install + "/bin/setenv.cmd", "set LIB=%LIB%;%PATH%;%QNCPPMAIN%\\lib\n");
  unsetenv("PATH");
  // No "dirs": the project file is "\" and the file; the path keeps two backslashes.
  Request request = browse("file=/hello.qcf/");
  EXPECT_EQ(request.body.str(), messagePage(14));
  StartRecord seen;
  ASSERT_TRUE(waitForRecord(record, seen));
  EXPECT_EQ(seen.arguments, std::vector<std::string>{projectPath("\\hello.qcf")});
  EXPECT_EQ(seen.environment,
            (std::vector<std::string>{"QNCPPMAIN=" + install, "LIB=" + install + "\\lib"}));
}

TEST_F(Browse, OnlyLocalRequestsThroughTheOneServer) {
  writeFile(install + "/bin/setenv.bat", "set A=1\n");
  for (const char* remote : {"127.0.0.1 ", "::1", "10.0.0.1", ""}) {
    setenv("REMOTE_ADDR", remote, 1);
    EXPECT_EQ(browse("file=hello.qcf dirs=hello").body.str(), messagePage(16, remote)) << remote;
  }
  unsetenv("REMOTE_ADDR");
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body.str(), messagePage(16));
  setenv("REMOTE_ADDR", "127.0.0.1", 1);
  for (const char* server : {"Apache/2.4", "Orv-KDS/", "orv-kds/4.0", ""}) {
    setenv("SERVER_SOFTWARE", server, 1);
    EXPECT_EQ(browse("file=hello.qcf dirs=hello").body.str(), messagePage(21, server)) << server;
  }
  unsetenv("SERVER_SOFTWARE");
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body.str(), messagePage(21));
  EXPECT_FALSE(started());
}

// Directory and file are joined with a backslash, and only the first "dirs" entry is used. A join
// that climbs with "..", names a drive, or holds a double quote gives message 13. The snapshot
// shows that nothing, not even the write probe, was created.
TEST_F(Browse, RefusesPathsThatLeaveTheSamplesDirectory) {
  writeFile(install + "/bin/setenv.bat", "set A=1\n");
  auto before = snapshot(dir.path());
  const std::pair<const char*, const char*> cases[] = {
      {"file=..\\x.qcf dirs=hello", "hello\\..\\x.qcf"},
      {"file=C:\\x.qcf dirs=hello", "hello\\C:\\x.qcf"},
      {"file=hello.qcf dirs=..\\..\\windows", "..\\..\\windows\\hello.qcf"},
      {"file=hello.qcf dirs=hello/../..;x", "hello\\..\\..\\hello.qcf"},
      {"file=a\"b.qcf dirs=hello", "hello\\a\"b.qcf"},
      {"file=hello.qcf dirs=he\"llo", "he\"llo\\hello.qcf"},
  };
  for (const auto& [data, projectFile] : cases)
    EXPECT_EQ(browse(data).body.str(), messagePage(13, projectPath(projectFile))) << data;
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_FALSE(started());
}

// The probe is written into the project directory. A directory that does not exist gives message
// 41 with that directory in Windows form and the file name "x.qcf".
TEST_F(Browse, WriteProbe) {
  writeFile(install + "/bin/setenv.bat", "set A=1\n");
  StartRecord seen;
  // A missing project directory cannot take the probe.
  EXPECT_EQ(browse("file=sub/x.qcf dirs=nothere").body,
            messagePage(41, windowsForm(samples) + "\\nothere", "x.qcf"));
  EXPECT_FALSE(started());

  // Only the file name's last ".qcf" gives way to ".ttt": a directory that "..qcf." names is a
  // directory of that name, never the samples directory's parent.
  makeDirectories(dir / "outside");
  makeDirectories(samples + "/hello/xdir");
  makeDirectories(samples + "/hello/a.qcf");
  for (const char* data : {"file=..qcf./outside/planted.QCF", "file=..qcf./outside/planted.qcf",
                           "file=x.qcfdir/y.qcf dirs=hello"})
    EXPECT_NE(browse(data).body.str().find("<h2>Directory not writable</h2>"), std::string::npos)
        << data;
  EXPECT_FALSE(started());
  // Here "a.qcf" is the directory made above, so the probe has a place to write and the start goes
  // ahead.
  EXPECT_EQ(browse("file=a.qcf/x.qcf dirs=hello").body.str(), messagePage(14));
  ASSERT_TRUE(waitForRecord(record, seen));
  EXPECT_EQ(seen.arguments, std::vector<std::string>{projectPath("hello\\a.qcf\\x.qcf")});
  // The record is removed so that the next wait sees only the next start.
  std::filesystem::remove(record);

  // An existing file of the probe's name survives the probe.
  writeFile(samples + "/hello/hello.ttt", "keep me");
  // The upper-case ".QCF" stays in the argument as written.
  EXPECT_EQ(browse("file=hello.QCF dirs=hello").body.str(), messagePage(14));
  EXPECT_EQ(readFile(samples + "/hello/hello.ttt"), "keep me");
  ASSERT_TRUE(waitForRecord(record, seen));
  EXPECT_EQ(seen.arguments, std::vector<std::string>{projectPath("hello\\hello.QCF")});
}

// Mode 0555 makes the project directory unwritable, so the probe fails with message 41. The mode
// is restored before the checks so the fixture can still remove the directory if an expectation
// fails.
TEST_F(Browse, ReadOnlyProjectDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only directories";
  writeFile(install + "/bin/setenv.bat", "set A=1\n");
  chmod((samples + "/hello").c_str(), 0555);
  Request request = browse("file=hello.qcf dirs=hello");
  chmod((samples + "/hello").c_str(), 0755);
  EXPECT_EQ(request.body.str(), messagePage(41, windowsForm(samples) + "\\hello", "hello.qcf"));
  EXPECT_FALSE(started());
}

TEST_F(Browse, FailuresBeforeAndAtTheStart) {
  // No set-up script.
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body,
            messagePage(12, "hello\\hello.qcf", install + "\\bin\\setenv.cmd"));

  // More variables than the table holds.
  std::string lines;
  for (int i = 0; i < 255; ++i) lines += "set V" + std::to_string(i) + "=x\n";
  writeFile(install + "/bin/setenv.bat", lines);
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body,
            messagePage(13, projectPath("hello\\hello.qcf")));

  // A command line longer than 255 characters.
  writeFile(install + "/bin/setenv.bat", "set A=1\n");
  // A 250-character name, together with the samples path, pushes the command line past 255
  // characters.
  std::string longName(250, 'n');
  EXPECT_EQ(browse("file=" + longName + ".qcf dirs=hello").body,
            messagePage(13, projectPath("hello\\" + longName + ".qcf")));
  EXPECT_FALSE(started());

  // An executable that cannot be started.
  chmod((install + "/bin/qncide.exe").c_str(), 0644);
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body,
            messagePage(13, projectPath("hello\\hello.qcf")));
  unlink((install + "/bin/qncide.exe").c_str());
  EXPECT_EQ(browse("file=hello.qcf dirs=hello").body,
            messagePage(13, projectPath("hello\\hello.qcf")));
  EXPECT_FALSE(started());
  // No failed attempt leaves the probe file behind.
  EXPECT_FALSE(std::filesystem::exists(samples + "/hello/hello.ttt"));
}

}  // namespace
