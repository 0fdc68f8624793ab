// The stored-zip reader on arbitrary archive bytes, looking up a few member names.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/zip_reader.h"

namespace {

// One scratch file name per fuzzing process; the file exists only while an input runs.
const std::string& scratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zolv-zip-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::FILE* out = std::fopen(scratchPath().c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(bytes, 1, size, out);
  std::fclose(out);
  for (const char* name : {"a.htm", "Index.HTM", "images/logo.gif", "", "dir/"}) {
    SharedString member(name);
    ZipMember result;
    int code = ZipReader::extract(scratchPath().c_str(), &member, result);
    if (code < 0 || code > 5) std::abort();
    if (code == 0 && (result.size < 0 || size_t(result.size) > size)) std::abort();
  }
  unlink(scratchPath().c_str());
  return 0;
}
