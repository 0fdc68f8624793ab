// The set-up script's line rules on arbitrary script bytes: every line applied in turn to the
// environment table that the development-environment start begins with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "samples/browse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The script is read in text mode: CR LF pairs arrive as line feeds.
  std::string raw(reinterpret_cast<const char*>(bytes), size);
  std::string script;
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) script += raw[i];
  EnvironmentTable table;
  table.define("QNCPPMAIN", "C:\\Quenterra");
  table.define("PATH", "C:\\Windows;C:\\Windows\\system32");
  size_t start = 0;
  while (start <= script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    if (applySetupLine(table, SharedString(script.substr(start, end - start))) != 0) break;
    start = end + 1;
  }
  if (table.count < 2 || table.count > environmentTableSize) std::abort();
  for (int i = 0; i < table.count; ++i)
    for (int j = i + 1; j < table.count; ++j)
      if (table.names[i] == table.names[j]) std::abort();
  table.block();
  return 0;
}
