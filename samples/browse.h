// The "browse" operation: starts the development environment on a sample project, with the
// environment that its set-up script defines.
#pragma once

#include <cstdint>

#include "platform/shared_string.h"

struct Request;

constexpr int environmentTableSize = 256;

// The variables handed to the development environment, in the order of first definition.
// Names are unique and compared byte for byte.
struct EnvironmentTable {
  SharedString names[environmentTableSize];
  SharedString values[environmentTableSize];
  int count = 0;
  // Bytes that the reference scans of the lines applied so far have passed over.
  int64_t scanWork = 0;

  // The index of the entry of that name, or -1.
  int find(const SharedString& name) const;
  // Gives the name the value: in place when the name exists, else as a new last entry.
  // Answers 0, or -1 when a new entry is needed and the table is full.
  int define(const SharedString& name, const SharedString& value);
  // Every entry as name, "=", value and a NUL, then one more NUL.
  SharedString block() const;
};

// Applies one line of the set-up script: a "set NAME=value" line has its "%1" and its
// "%NAME%" references resolved against the table and then defines NAME; every other line is
// skipped. Answers 0, or -1 when the definition finds the table full, the line grows longer
// than a variable that a started program can receive (128 KiB), or the reference scans of the
// table's lines have passed over more than 64 times that many bytes.
int applySetupLine(EnvironmentTable& table, const SharedString& line);

// Answers a local request (isLocalRequest) through the one accepted web server by starting the
// development environment detached; the body receives the message page of the outcome. Reads
// globalConfig's installDir and samplesDir, and the PATH variable of the environment.
void handleBrowse(Request& request);
