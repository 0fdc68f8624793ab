// The process environment through the C library.
#include "platform/environment.h"

#include <cstdlib>

bool lookupEnvironment(const SharedString& name, SharedString& value) {
  const char* found = std::getenv(name.c_str());
  if (!found) return false;
  value = SharedString(found);
  return true;
}

const char* environmentText(const char* name) { return name ? std::getenv(name) : nullptr; }

SystemResult setEnvironment(const SharedString& name, const SharedString& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0 ? SystemResult::ok : lastSystemResult();
}
