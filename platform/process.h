// Starting a program detached from the request's process.
#pragma once

#include "platform/result.h"
#include "platform/shared_string.h"

// The arguments of a command line: runs separated by blanks or TABs, a double quote opening or
// closing a quoted run (in which blanks belong to the argument) and itself dropped.
StringVector splitCommandLine(const SharedString& commandLine);

// Starts the program that the command line names (its first argument, in Windows form: every
// "\" becomes "/") with the command line's arguments. The program gets exactly the variables of
// `environmentBlock` ("NAME=value" entries, each ended by a NUL, the block by one more NUL),
// this process's working directory, a session of its own, no open files of this process and
// the null device as standard input, output and error. Does not wait for the program.
// Answers ok when the program was started, else why it could not be, as the failed call of
// the start reported it: notFound (no such program), denied (not executable), failed (no
// process left, an empty command line, or any other failure).
SystemResult startDetachedProcess(const SharedString& commandLine,
                                  const SharedString& environmentBlock);
