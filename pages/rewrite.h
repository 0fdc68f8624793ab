// Rewriting an extracted page (frame sources, synchronisation, header-file wrappers, base
// reference) and writing it with its header lines.
#pragma once

#include <string_view>

#include "pages/extract.h"

struct InsertBuffer;
struct Request;

// Loads every frame of a frameset page through "ExtractNF" from the frameset's own directory:
// inserts the climb and that directory after each src=" of the page.
void rewriteFrameSources(InsertBuffer& page, const Request& request, const ExtractState& state);

// Seconds before a page refreshes to synchronise the tree: 1 plus the image area (width times
// height of every <img> tag, 32-bit wrapping) divided by 100000, plus 1 more for over 10 images.
int refreshSeconds(std::string_view pageText);

// Adds the page's synchronisation, header-file and base-reference insertions, chooses the
// target, writes the header lines and the page to standard output, and leaves the request with
// target "noframe" and an empty body. Completes the state's rewriting fields.
void writeExtractedPage(InsertBuffer& page, Request& request, ExtractState& state);
