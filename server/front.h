// The run of one request: reading it, the dispatch, the response and main's run.
#pragma once

#include "platform/shared_string.h"

// Runs the request and writes the response to standard output.
void runAndPrint();
// Reads, decodes, parses and dispatches the request; answers the response text.
SharedString processRequest();

// Runs the program as main does: resolves the configuration, runs the request, answers the
// exit status.
int runProgram(int argc, char** argv);
