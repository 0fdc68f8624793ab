// The "pdf" operation: a PDF file from under the documentation root, streamed as it stands.
#pragma once

#include "request/request.h"

// Streams docRoot + the "file" parameter under "Content-Type: application/pdf" and leaves the
// request with target "noframe" and an empty body. A name that isConfinedPart refuses or a
// file that does not open gives message 15 instead. Reads globalConfig.docRoot.
void handlePdf(Request& request);
