// The front end of a request: main's globals and the decoding of the request's texts.
#pragma once

#include "platform/shared_string.h"

extern int argCount;
extern char** argValues;
// The process's exit status; only the archive check sets it.
extern int exitStatus;

// Percent-decodes the text in place ("%25" always yields a lone "%").
void urlDecode(SharedString& text);
