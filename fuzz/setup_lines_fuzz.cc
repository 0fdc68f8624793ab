// The set-up script's line rules on arbitrary script bytes, one line per line feed.
#include <cstddef>
#include <cstdint>

#include "samples/browse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  EnvironmentTable table;
  table.define("QNCPPMAIN", "C:\\IDE");
  table.define("PATH", "C:\\bin;C:\\tools");
  size_t start = 0;
  while (start <= size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    if (applySetupLine(table, SharedString(text + start, end - start)) != 0) break;
    start = end + 1;
  }
  table.block();
  return 0;
}
