// The run of one request: main's globals, reading the CGI request, the response.
#pragma once

#include "platform/shared_string.h"

extern int argCount;
extern char** argValues;
// The process's exit status; only the archive check sets it.
extern int exitStatus;

// Runs the request and writes the response to standard output.
void runAndPrint();
// Reads, decodes, parses and dispatches the request; answers the response text.
SharedString processRequest();
// Percent-decodes the text in place ("%25" always yields a lone "%").
void urlDecode(SharedString& text);

// Runs the program as main does: resolves the configuration, runs the request, answers the
// exit status.
int runProgram(int argc, char** argv);
