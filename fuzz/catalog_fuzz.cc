// The message-catalog check on arbitrary file bytes: whatever it passes, catopen and catgets
// must read without a fault, and every text they answer must lie in the file, ended by a zero.
#include <nl_types.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/catalog.h"

namespace {

// One scratch catalog file per process.
const std::string& scratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zolv-catalog-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    static std::string kept = pattern;
    std::atexit([] { unlink(kept.c_str()); });
    return kept;
  }();
  return path;
}

void expectInFile(std::string_view bytes, const char* text, const char* fallback) {
  if (text == fallback) return;
  std::string ended(text);
  ended += '\0';
  if (bytes.find(ended) == std::string_view::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!isSoundCatalog(bytes)) return 0;
  const std::string& path = scratchPath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  nl_catd catalog = catopen(path.c_str(), 0);
  if (catalog == reinterpret_cast<nl_catd>(-1)) return 0;
  static const char fallback[] = "fallback";
  for (int set = 1; set <= 4; ++set)
    for (int number = 0; number <= 64; ++number)
      expectInFile(bytes, catgets(catalog, set, number, fallback), fallback);
  // The entries of the table name the pairs that can be found, however large their numbers.
  for (size_t at = 12; at + 12 <= size && at < 12 + 12 * 64; at += 12) {
    auto word = [&](size_t k) {
      uint32_t value = 0;
      for (int b = 3; b >= 0; --b) value = (value << 8) | data[at + k + size_t(b)];
      return value;
    };
    uint32_t storedSet = word(0);
    if (storedSet >= 2 && storedSet <= 0x7fffffff && word(4) <= 0x7fffffff)
      expectInFile(bytes, catgets(catalog, int(storedSet - 1), int(word(4)), fallback), fallback);
  }
  catclose(catalog);
  return 0;
}
