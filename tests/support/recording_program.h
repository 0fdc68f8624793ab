// A stand-in for a started program: a small script that records how it was started.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// What the recording program saw.
struct StartRecord {
  std::vector<std::string> arguments;  // after its own path
  std::string workingDirectory;
  std::vector<std::string> environment;  // its initial environment, in order
  std::vector<std::string> openFiles;    // "descriptor:what it points at", at its start
  int session = 0;                       // its session id
};

// Writes an executable script at `path` that records its arguments, working directory,
// environment, open descriptors and session into `recordPath` (written whole, at once).
void writeRecordingProgram(const std::string& path, const std::string& recordPath);

// Waits up to `milliseconds` (a guard against a program that never starts: a record comes in
// milliseconds) for the record and reads it; false when it did not come.
bool waitForRecord(const std::string& recordPath, StartRecord& record, int milliseconds = 60000);

}  // namespace testing_support
