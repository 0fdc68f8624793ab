// Reading the CGI request, and its decoding.
#include "request/front.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/config.h"
#include "platform/console.h"

int argCount = 0;
char** argValues = nullptr;
int exitStatus = 0;

namespace {

// Exactly CONTENT_LENGTH bytes (a decimal number; anything else counts 0), fewer when the input
// ends first; then each CR LF of what was read becomes LF, as text mode reads it. Folding while
// counting would read past the body and wait for a writer that keeps its end open.
SharedString readPostBody() {
  int64_t length = leadingDecimal(getEnvString("CONTENT_LENGTH"));
  std::string raw;
  char block[65536];
  while (int64_t(raw.size()) < length) {
    size_t wanted = size_t(std::min<int64_t>(length - int64_t(raw.size()), sizeof block));
    size_t got = readStandardInput(block, wanted);
    raw.append(block, got);
    if (got < wanted) break;
  }
  size_t kept = 0;
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] != '\r' || i + 1 == raw.size() || raw[i + 1] != '\n') raw[kept++] = raw[i];
  raw.resize(kept);
  return SharedString(std::move(raw));
}

}  // namespace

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

void readRequest(SharedString& path, SharedString& data) {
  SharedString method = getEnvString("REQUEST_METHOD");
  if (argCount >= 2 && method != "CMD_FILE") method = "CMD_LINE";

  path = getEnvString("PATH_INFO");
  if (method == "CMD_LINE") path = argCount >= 2 ? SharedString(argValues[1]) : SharedString();

  data = SharedString();
  if (method == "POST") {
    data = readPostBody();
    data.translate('&', ' ');
  } else if (method == "DEBUG_POST") {
    data = getEnvString("POST");
  }

  for (SharedString* text : {&path, &data}) {
    text->translate('+', ' ');
    text->translate('&', ' ');
  }
}
