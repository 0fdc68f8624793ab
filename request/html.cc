// Writing request-derived text into a page.
#include "request/html.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// What a byte becomes in a page: a character reference, or itself (empty).
std::string_view reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    // A NUL would end the response where it is written; the replacement character is what a
    // browser shows for it.
    case '\0': return "&#65533;";
    default: return {};
  }
}

}  // namespace

SharedString escapeHtml(const SharedString& text) {
  SharedString out;
  for (char c : text.str()) {
    std::string_view escaped = reference(c);
    if (escaped.empty())
      out += c;
    else
      out.raw() += escaped;
  }
  return out;
}

SharedString escapeHtmlHead(const SharedString& text, int maxBytes) {
  std::string out;
  for (char c : text.str()) {
    std::string_view escaped = reference(c);
    size_t length = escaped.empty() ? 1 : escaped.size();
    if (out.size() + length > size_t(std::max(maxBytes, 0))) break;
    if (escaped.empty())
      out += c;
    else
      out += escaped;
  }
  return SharedString(std::move(out));
}
