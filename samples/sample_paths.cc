// Path-part checks shared by the sample operations.
#include "samples/sample_paths.h"

bool hasParentPart(const SharedString& text) {
  // The file system sees a path only up to its first NUL (a decoded "%00"), so a part that the
  // NUL cuts down to ".." climbs as well.
  std::string_view bytes = text.view().substr(0, text.view().find('\0'));
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\\/", start);
    if (end == std::string::npos) end = bytes.size();
    if (bytes.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}
