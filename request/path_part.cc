// The one confinement check of path parts from requests and of names from directory listings.
#include "request/path_part.h"

bool isConfinedPart(const SharedString& part) {
  std::string_view bytes = part.view();
  if (bytes.find('\0') != std::string_view::npos || bytes.find(':') != std::string_view::npos)
    return false;
  if (bytes.starts_with('\\') || bytes.starts_with('/')) return false;
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = bytes.size();
    if (bytes.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool isConfinedName(const SharedString& name) {
  return name.view().find_first_of("\\/") == std::string_view::npos && isConfinedPart(name);
}
