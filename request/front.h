// The front end of a request: main's globals and reading the CGI request.
#pragma once

#include "platform/shared_string.h"

extern int argCount;
extern char** argValues;
// The process's exit status; only the archive check sets it.
extern int exitStatus;

// The request's path and data as the CGI environment or the command line give them, with every
// "+" and "&" turned into a blank; not yet decoded.
void readRequest(SharedString& path, SharedString& data);
// Percent-decodes the text in place ("%25" always yields a lone "%").
void urlDecode(SharedString& text);
