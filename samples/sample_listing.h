// Directory listing, and the rows of the tree page that list a sample folder's files.
#pragma once

#include "platform/shared_string.h"
#include "store/nav_database.h"

// The names of the files of `directory` that match `pattern`, in the file system's order; with
// `withSubdirectories` 1 followed by its subdirectories that begin with neither "_" nor ".",
// each of those marked by a trailing line feed. `namesOnly` nonzero gives bare names, 0 the
// directory, "\" and the name. Does not descend. The listing is made from inside the
// directory, and the working directory is left there; a directory that cannot be entered
// gives an empty list.
StringVector listDirectory(const SharedString& directory, const SharedString& pattern,
                           int withSubdirectories, int namesOnly);

// Appends to the tree's rows one row for each file of the sample folder's directory (the
// samples directory followed by the folder's file field without its "~"), sorted by
// extension, or a single "Directory not found" row; leaves out readme pages when
// `skipReadme` is 1. Raises deepestRowDepth, reloads the five legends from the catalog and
// leaves the working directory as it found it.
void listSampleDirectory(const NavNode& folder, int skipReadme);

// The order of the sample listing: by the text after the first "." (a name without a dot is
// its own key), without regard to the case of ASCII letters; negative, 0 or positive.
int compareByExtension(const SharedString& first, const SharedString& second);

// Alt texts of the file-kind icons, from catalog messages 30, 31, 32, 34 and 35; empty until
// the first sample folder of the run is listed.
extern SharedString qcfLegend;
extern SharedString cppLegend;
extern SharedString hppLegend;
extern SharedString hLegend;
extern SharedString exeDllLegend;
