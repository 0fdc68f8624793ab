// Keeping path parts from requests, and names from the disk, inside the directory they are
// appended to.
#pragma once

#include "platform/shared_string.h"

// Whether the part, appended to a directory, names a path inside it. Refused: a part holding
// a NUL byte (the file system would read a shorter name than the one judged), a ":" (a drive
// or stream name), a leading "\" or "/" (an absolute path), or a part between separators that
// is exactly "..". The empty part is inside.
bool isConfinedPart(const SharedString& part);
// Whether a name that a directory listing gave can be joined to its directory as one entry of
// it: a confined part that holds no "\" or "/" (the program's paths turn "\" into a
// separator), so neither "..", a NUL nor a ":".
bool isConfinedName(const SharedString& name);
