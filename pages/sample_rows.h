// The rows of the tree page that list a sample folder's files.
#pragma once

#include "platform/shared_string.h"
#include "store/nav_database.h"

// Appends to the tree's rows one row for each file of the sample folder's directory (the
// samples directory followed by the folder's file field without its "~"), sorted by
// extension, or a single "Directory not found" row; leaves out readme pages when
// `skipReadme` is 1. Raises deepestRowDepth, reloads the five legends from the catalog and
// leaves the working directory as it found it. Reads globalConfig's samplesDir and
// catalogName. The links climb "../" as many times as the last parsed request's path holds "/"
// less 3 (requestSlashCount), up to the op word's level.
void listSampleDirectory(const NavNode& folder, int skipReadme);

// Alt texts of the file-kind icons, from catalog messages 30, 31, 32, 34 and 35; empty until
// the first sample folder of the run is listed.
extern SharedString qcfLegend;
extern SharedString cppLegend;
extern SharedString hppLegend;
extern SharedString hLegend;
extern SharedString exeDllLegend;
