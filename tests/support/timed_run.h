// Running the program under a time limit, for the hostile-request and damage suites.
#pragma once

#include <string>

#include "tests/support/testing.h"

namespace testing_support {

struct TimedResult {
  std::string output;     // standard output, exact bytes
  std::string errors;     // standard error
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed at the limit
  double seconds = 0;     // wall-clock time until it ended or was killed
};

// Runs the program as runProgram does, killing it when it runs longer than `limitSeconds`.
// Standard input is fed as the program reads it.
TimedResult runProgramWithin(const ProgramRun& run, double limitSeconds);

}  // namespace testing_support
