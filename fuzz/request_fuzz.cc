// Request decoding, parsing, parameters, op codes and the host test of addresses on arbitrary
// path and data bytes.
#include <cstddef>
#include <cstdint>

#include "request/front.h"
#include "request/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The first NUL splits the input into the path and the data.
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t split = 0;
  while (split < size && text[split] != '\0') ++split;
  SharedString path(text, split);
  SharedString data =
      split < size ? SharedString(text + split + 1, size - split - 1) : SharedString();
  for (SharedString* part : {&path, &data}) {
    part->translate('+', ' ');
    part->translate('&', ' ');
    urlDecode(*part);
  }
  Request request = Request::parse(path, data);
  for (const char* name : {"op", "file", "frame", "targetdir", "dirs", "create", ""})
    request.param(name);
  request.rangeParam("dirs");
  wordParam(request.words, "src");
  operationCode(request.opWord);
  // The path as an address and the data as the host it is compared with.
  namesRequestHost(path, data);
  return 0;
}
