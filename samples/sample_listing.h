// Directory listing, and the order in which a sample folder's files are shown.
#pragma once

#include "platform/shared_string.h"

// The names of the files of `directory` that match `pattern`, in the file system's order; with
// `withSubdirectories` 1 followed by its subdirectories that begin with neither "_" nor ".",
// each of those marked by a trailing line feed. `namesOnly` nonzero gives bare names, 0 the
// directory, "\" and the name. Does not descend. The listing is made from inside the
// directory, and the working directory is left there; a directory that cannot be entered
// gives an empty list.
StringVector listDirectory(const SharedString& directory, const SharedString& pattern,
                           int withSubdirectories, int namesOnly);

// The order of the sample listing: by the text after the first "." (a name without a dot is
// its own key), without regard to the case of ASCII letters; negative, 0 or positive.
int compareByExtension(const SharedString& first, const SharedString& second);
