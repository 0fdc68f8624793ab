// Shared set-up of the end-to-end runs of the sample operations: edition qnczolv with its
// samples and install directories from the environment, a catalog, a set-up script and the
// recording program in place of the development environment.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/recording_program.h"
#include "tests/support/testing.h"

namespace testing_support {

const std::string head =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";
const std::string htmlHeader = "Content-Type: text/html\r\n\r\n";
const std::string contentHeader = "Window-target: content\r\n" + htmlHeader;

class SamplesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = dir / "samples";
    install = dir / "ide";
    writeFile(samples + "/hello/hello.cpp", "int main()\r\n{\r\n}\r\n");
    writeFile(samples + "/hello/hello.qcf", "project");
    writeFile(samples + "/hello/res/hello.ico", "icon");
    writeFile(dir / "secret.txt", "secret");
    makeDirectories(dir / "doc");
    makeDirectories(dir / "cat");
    std::filesystem::copy_file(builtCatalog(), dir / "cat/qnccgi.cat");
    makeDirectories(install + "/bin");
    writeFile(install + "/bin/setenv.bat",
              "@echo off\r\nset QNCPPMAIN=%1\r\nset PATH=%QNCPPMAIN%\\bin;%PATH%\r\n"
              "set INCLUDE=%QNCPPMAIN%\\include;%INCLUDE%\r\n");
    record = dir / "record";
    writeRecordingProgram(install + "/bin/qncide.exe", record);
    makeDirectories(dir / "work");
  }

  // A run of the qnczolv edition from the working directory `work`.
  ProgramRun run(std::map<std::string, std::string> env) {
    ProgramRun r;
    r.argv0 = "qnczolv";
    r.env = {{"SAMPLE_ROOT", samples},       {"Directory", install},
             {"HTML_DOC_ROOT", dir / "doc"}, {"NLSPATH", dir / "cat/%N"},
             {"REMOTE_ADDR", "127.0.0.1"},   {"SERVER_SOFTWARE", "Orv-KDS/4.0 (test)"}};
    for (auto& [name, value] : env) r.env[name] = value;
    r.workingDirectory = dir / "work";
    return r;
  }
  ProgramRun path(const std::string& pathInfo, std::map<std::string, std::string> env = {}) {
    env["REQUEST_METHOD"] = "GET";
    env["PATH_INFO"] = pathInfo;
    return run(env);
  }
  ProgramRun post(const std::string& body, std::map<std::string, std::string> env = {}) {
    env["REQUEST_METHOD"] = "POST";
    env["CONTENT_LENGTH"] = std::to_string(body.size());
    ProgramRun r = run(env);
    r.input = body;
    return r;
  }

  TempDir dir;
  std::string samples, install, record;
};

// The program's Windows form of a path: "/" turned into "\\".
inline std::string windowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace testing_support
