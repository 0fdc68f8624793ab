// The process environment through the C library, and the expansion of references to it.
#include "platform/environment.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// The value is copied out of the C library's storage into `value`; nothing is written when the
// variable is unset.
bool lookupEnvironment(const SharedString& name, SharedString& value) {
  const char* found = std::getenv(name.c_str());
  if (!found) return false;
  value = SharedString(found);
  return true;
}

const char* environmentText(const char* name) { return name ? std::getenv(name) : nullptr; }

// The whole result is built in `out` first, so its size is known before anything is written.
// Example: "a%HOME%b" with HOME set to "/h" gives "a/hb" and answers 5.
int expandEnvironmentReferences(const char* text, char* buffer, int size) {
  std::string out;
  const char* p = text ? text : "";
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // A closing "%" is used up even when the reference is left as written. So "%X%Y%" with X unset
    // keeps "%X%", then copies "Y", then the lone last "%".
    const char* close = std::strchr(p + 1, '%');
    if (!close) {
      out += p;
      break;
    }
    std::string name(p + 1, close);
    SharedString value;
    // An empty name ("%%") or one holding "=" is never looked up and stays as written.
    if (!name.empty() && name.find('=') == std::string::npos && lookupEnvironment(name, value))
      out += value.str();
    else
      out.append(p, static_cast<size_t>(close + 1 - p));  // left as written
    p = close + 1;
  }
  // 0 means the result does not fit in an int; a real answer is always at least 1.
  if (out.size() + 1 > static_cast<size_t>(INT_MAX)) return 0;
  int needed = static_cast<int>(out.size() + 1);
  // A buffer that is too small gets nothing, and the caller can call again with the answer as the
  // size.
  if (buffer && needed <= size) std::memcpy(buffer, out.c_str(), out.size() + 1);
  return needed;
}

SystemResult setEnvironment(const SharedString& name, const SharedString& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0 ? SystemResult::ok : lastSystemResult();
}
