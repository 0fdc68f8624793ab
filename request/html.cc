// Writing request-derived text into a page.
#include "request/html.h"

SharedString escapeHtml(const SharedString& text) {
  SharedString out;
  for (char c : text.str()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A NUL would end the response where it is written; the replacement character is
      // what a browser shows for it.
      case '\0': out += "&#65533;"; break;
      default: out += c;
    }
  }
  return out;
}
