// Shared set-up of the sample operations' tests: a samples directory, an install directory,
// the configuration that points at them, and a record of every file under the test directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "config/config.h"
#include "request/request.h"
#include "tests/support/testing.h"

namespace testing_support {

// Every file and directory under `root` with its contents (directories map to "<dir>").
inline std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = entry.path().string();
    files[path] = entry.is_directory() ? "<dir>" : readFile(path);
  }
  return files;
}

// The path in the program's Windows form: "/" turned into "\".
inline std::string windowsForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The message page that the request makes for these arguments.
inline std::string messagePage(int number, const SharedString& arg1 = "",
                               const SharedString& arg2 = "", const SharedString& arg3 = "",
                               const SharedString& arg4 = "") {
  Request scratch;
  scratch.setMessage(number, arg1, arg2, arg3, arg4);
  return scratch.body.str();
}

class SampleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = dir / "samples";
    install = dir / "ide";
    makeDirectories(samples);
    makeDirectories(install + "/bin");
    globalConfig = Config();
    globalConfig.samplesDir = samples + "\\";
    globalConfig.installDir = install + "\\";
    globalConfig.catalogName = builtCatalog();
    globalConfig.programFile = "qnczolv";
    savedDirectory = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(savedDirectory);
    for (const char* name : {"REMOTE_ADDR", "SERVER_SOFTWARE", "HTTP_REFERER", "REFERER_URL"})
      unsetenv(name);
  }

  TempDir dir;
  std::string samples, install;
  std::filesystem::path savedDirectory;
};

}  // namespace testing_support
