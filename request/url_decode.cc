// urlDecode, and main's globals, which the operations read and the archive check writes.
#include <string>
#include <utility>

#include "request/front.h"

int argCount = 0;
char** argValues = nullptr;
int exitStatus = 0;

void urlDecode(SharedString& text) {
  text.replace("%25", "#@25;");
  // One pass into a new text: replacing each escape in place would make a long body of escapes
  // take quadratic time. A decoded byte is never "%" here, so the search for the next "%" after
  // a decoded escape starts right behind it, as it would in place.
  const std::string& in = text.str();
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    int byte = -1;
    if (in[i] == '%' && i + 2 < in.size()) byte = SharedString::hexPair(in[i + 1], in[i + 2]);
    if (byte < 0) {
      out += in[i];
      continue;
    }
    out += static_cast<char>(byte);
    i += 2;
  }
  text = SharedString(std::move(out));
  text.replace("#@25;", "%");
}
