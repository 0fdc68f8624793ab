// Starting a program detached from the request's process.
#pragma once

#include "platform/shared_string.h"

// The arguments of a command line: runs separated by blanks or TABs, a double quote opening or
// closing a quoted run (in which blanks belong to the argument) and itself dropped.
StringVector splitCommandLine(const SharedString& commandLine);

// Starts the program that the command line names (its first argument, in Windows form: every
// "\" becomes "/") with the command line's arguments. The program gets exactly the variables of
// `environmentBlock` ("NAME=value" entries, each ended by a NUL, the block by one more NUL),
// this process's working directory, a session of its own, no open files of this process and
// the null device as standard input, output and error. Does not wait for the program.
// Answers 0 when the program was started, -1 when it could not be (no such file, not
// executable, no process left).
int startDetachedProcess(const SharedString& commandLine, const SharedString& environmentBlock);
