// The frameset page of an information type ("reframe").
#pragma once

struct Request;

// Fills the request's body with the frameset page of the information type `letter` (or, for
// an op word "Reframe" followed by a letter, of that letter; for 'o', of the type the file's
// path names), rewritten for the request's depth, node and file; or with message 18 (no type)
// or 7 (frameset member missing). The target becomes "_top".
void handleReframe(Request& request, char letter);
