// The "show" operation: one file of a sample directory as a plain-text page, or an HTML file
// as itself.
#pragma once

#include "platform/shared_string.h"

struct Request;

// Answers the request Show/record/name$folder (or Show/record/name, the folder then taken from
// the record's file field) with the file's page in the body, or with message 9, 10 or 11.
// The target is "content", or empty when the request names no referring page (refererGiven).
// Reads globalConfig's samplesDir, and docRoot and navName for the record's folder.
void handleShow(Request& request);

// 1 when the text is not empty and, with line feeds, carriage returns and TABs counted as
// blanks, holds only printable bytes (0x20 to 0x7E); else 0.
int isDisplayableText(const SharedString& text);
