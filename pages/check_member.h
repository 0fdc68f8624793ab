// The "c" operation: whether a member of the documentation archive can be read.
#pragma once

#include "request/request.h"

// Reads the member named by the first word of the request's file (the file is replaced by
// that word and lower-cased) and sets exitStatus to 213 plus the reader's result code. Prints
// nothing: leaves target "noframe" and an empty body. The archive is globalConfig's docRoot +
// zipName.
void handleCheckMember(Request& request);
