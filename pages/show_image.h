// The "showimg" operation: an image member of the documentation archive, and the trace hook.
#pragma once

#include "platform/shared_string.h"
#include "request/request.h"

// Sends the archive member named by the request's file under "Content-type: image/..." (the
// type from the file's extension) and ends the process with status 0. A member that cannot
// be read is sent as the reader's one-digit result code. Lower-cases the request's file. The
// archive is globalConfig's docRoot + zipName.
[[noreturn]] void handleShowImage(Request& request);

// A trace hook: does nothing with the text and answers it.
SharedString traceMessage(const SharedString& text);
