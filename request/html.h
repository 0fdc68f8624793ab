// Writing request-derived text into a page.
#pragma once

#include "platform/shared_string.h"

// The text with each "&", "<", ">" and '"' written as a character reference. Every text that
// comes from the request or the referring page goes into a page through this; the
// documentation's own texts go in unescaped.
SharedString escapeHtml(const SharedString& text);
