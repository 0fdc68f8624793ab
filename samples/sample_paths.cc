// Path-part checks shared by the sample operations.
#include "samples/sample_paths.h"

bool hasParentPart(const SharedString& text) {
  const std::string& bytes = text.str();
  size_t start = 0;
  // The test is "<=" so the part after a final separator is checked too: "a\.." splits into "a"
  // and ".." and answers true, while "..." does not.
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\\/", start);
    if (end == std::string::npos) end = bytes.size();
    if (bytes.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}
