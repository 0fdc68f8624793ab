// The message-catalog check and lookup on arbitrary file bytes: the lookup reads only inside the
// bytes, checked or not; whatever the check passes, catopen and catgets must read without a
// fault, and the lookup must answer what catgets answers, a text that lies in the file, ended by
// a zero.
#include <nl_types.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

const char fallback[] = "fallback";

// catgets and the lookup agree on the pair, and a text found lies in the bytes, ended by a zero.
void expectSame(std::string_view bytes, nl_catd catalog, int set, int number) {
  const char* text = catgets(catalog, set, number, fallback);
  std::optional<std::string_view> found = findCatalogText(bytes, set, number);
  if (text == fallback) {
    if (found) abort();
    return;
  }
  if (!found || *found != text) abort();
  if (found->data() < bytes.data() ||
      found->data() + found->size() >= bytes.data() + bytes.size() ||
      found->data()[found->size()] != '\0')
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes are copied so that the lookup of unchecked bytes shows any read past their end.
  std::vector<char> copy(data, data + size);
  std::string_view bytes(copy.data(), copy.size());
  // The pairs asked for: small sets and numbers, and those that the first entries of the table
  // name, however large their numbers.
  std::vector<std::pair<int, int>> pairs;
  for (int set = 1; set <= 4; ++set)
    for (int number = 0; number <= 64; ++number) pairs.emplace_back(set, number);
  for (size_t at = 12; at + 12 <= size && at < 12 + 12 * 64; at += 12) {
    auto word = [&](size_t k) {
      uint32_t value = 0;
      for (int b = 3; b >= 0; --b) value = (value << 8) | data[at + k + size_t(b)];
      return value;
    };
    uint32_t storedSet = word(0);
    if (storedSet >= 2 && storedSet <= 0x7fffffff && word(4) <= 0x7fffffff)
      pairs.emplace_back(int(storedSet - 1), int(word(4)));
  }
  if (!isSoundCatalog(bytes)) {
    for (auto [set, number] : pairs) (void)findCatalogText(bytes, set, number);
    return 0;
  }
  const std::string& path = scratchPath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  nl_catd catalog = catopen(path.c_str(), 0);
  // Every catalog that passes the check opens.
  if (catalog == reinterpret_cast<nl_catd>(-1)) abort();
  for (auto [set, number] : pairs) expectSame(bytes, catalog, set, number);
  catclose(catalog);
  return 0;
}
