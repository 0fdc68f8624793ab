// The "copyprj" operation: copies a sample project's directories into a directory the user
// names.
#pragma once

#include "platform/shared_string.h"

struct Request;

// Answers a local request (isLocalRequest): copies the directories of "dirs" (under the samples
// directory; the first is the project's own, the others lie under it) flat into "targetdir"
// and the matching directories under it, after asking with the confirmation page when the
// target does not exist. Entries that are not confined parts, not under the first, or name a
// directory named before are passed over. The body receives the message page of the outcome:
// message 27 with the number of files that could not be written, message 24 for a target that
// cannot be created or written, for one whose value a decoded blank cut short, and when the working
// directory cannot be read. The target frame stays empty. Reads globalConfig's samplesDir and
// programFile; the working directory is the same on return.
void handleCopyProject(Request& request);

// Copies the files directly in `source` into `destination`, never replacing a file there, and
// makes `returnDirectory` the working directory again after listing `source`. Answers the
// number of files that could not be written; a file kept because it exists counts as done, a
// name that is not one entry of `source` (isConfinedName) as not written.
int copyDirectoryFiles(const SharedString& source, const SharedString& destination,
                       const SharedString& returnDirectory);
