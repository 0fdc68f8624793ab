// The "copyprj" operation: copies a sample project's directories into a directory the user
// names.
#pragma once

#include "platform/shared_string.h"

struct Request;

// Answers a local request: copies the directories of "dirs" (under the samples directory) flat
// into "targetdir", after asking with the confirmation page when the target does not exist.
// The body receives the message page of the outcome; the target frame stays empty.
void handleCopyProject(Request& request);

// Copies the files directly in `source` into `destination`, never replacing a file there.
// Failures of single files are not reported; answers 0.
int copyDirectoryFiles(const SharedString& source, const SharedString& destination);
