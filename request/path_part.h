// Keeping request-derived path parts inside the directory they are appended to.
#pragma once

#include "platform/shared_string.h"

// Whether the part, appended to a directory, names a path inside it. Refused: a part holding
// a NUL byte (the file system would read a shorter name than the one judged), a ":" (a drive
// or stream name), a leading "\" or "/" (an absolute path), or a part between separators that
// is exactly "..". The empty part is inside.
bool isConfinedPart(const SharedString& part);
