// The insertion rules and the merged write on arbitrary page bytes, rule lists and positions.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/insert_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider input(bytes, size);
  std::string firstTagRules = input.ConsumeRandomLengthString(64);
  std::string eachTagSpec = input.ConsumeRandomLengthString(16);
  std::string insertText = input.ConsumeRandomLengthString(16);
  int32_t freePosition = input.ConsumeIntegral<int32_t>();
  std::string page = input.ConsumeRemainingBytesAsString();

  InsertBuffer buffer;
  buffer.initCopy(SharedString(page));
  buffer.insertAtFirstTag(SharedString(firstTagRules), SharedString(insertText));
  buffer.insertAtEachTag(SharedString(eachTagSpec), SharedString(insertText));
  // Found tags lie inside the page; only add() takes positions from outside.
  for (int32_t i = 0; i < buffer.count; ++i) {
    int32_t at = buffer.insertions[size_t(i)].position;
    if (at < 1 || at > buffer.length + 1) std::abort();
  }
  buffer.add(SharedString(insertText), freePosition);
  buffer.add(SharedString("<!-- end -->"), buffer.length + 1);
  buffer.add(SharedString("<!-- start -->"), 1);

  size_t inserted = 0;
  for (int32_t i = 0; i < buffer.count; ++i) inserted += buffer.insertions[size_t(i)].text.size();
  std::string written;
  Output output(&written);
  buffer.write(output);
  // A page without NUL bytes comes out whole, with every insertion in it.
  if (std::memchr(page.data(), '\0', page.size()) == nullptr &&
      written.size() != page.size() + inserted)
    std::abort();
  if (written.size() > page.size() + inserted) std::abort();
  return 0;
}
