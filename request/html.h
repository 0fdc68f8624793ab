// Writing request-derived text into a page.
#pragma once

#include "platform/shared_string.h"

// The text with each "&", "<", ">" and '"' written as a character reference, and a NUL byte as
// the replacement character U+FFFD. Every text that comes from the request, the referring page
// or the file system goes into a page through this; the documentation's own texts go in
// unescaped.
SharedString escapeHtml(const SharedString& text);
// escapeHtml of the text, cut to at most `maxBytes` bytes as it goes into the page: the cut
// falls between characters, never inside a character reference.
SharedString escapeHtmlHead(const SharedString& text, int maxBytes);
