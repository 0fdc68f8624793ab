// The file-name index on arbitrary .tch bytes, looked up against a sound navigation database
// that is written once per process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/file_index.h"
#include "store/nav_database.h"

namespace {

// Records of 80 bytes (file and title fields of 24): a root with two levels of children, two
// nodes that differ only in case, an anchor, a node with title and file continuations, and two
// names that share a hash cell.
const char soundNav[] =
    "navigation records        O000O0000000                                          "
    "A000000000000300000000000@index.htm               Root                          "
    "A200000008000400000000000Aguide/intro.htm         Guide                         "
    "A300000005000000000000000Bguide/start.htm#begin   Start                         "
    "A300040006000000000000000BGUIDE/START.HTM         Again                         "
    "A300050007000000000000000Bguide/start.htm #x      Spaced                        "
    "U3000600000000000B000A000Bguide/a/very/long/path/nA title long enough to c      "
    "A200030009000000000000000Aab.htm                  Other                         "
    "A200080000000000000000000Aba.htm                  Mirror                        "
    "@70000000ontinue                                                                "
    "@70000000ame/page.htm                                                           ";

const char* const soundNames[] = {"index.htm",
                                  "guide/intro.htm",
                                  "guide/start.htm",
                                  "Guide/Start.HTM",
                                  "ab.htm",
                                  "ba.htm",
                                  "guide/a/very/long/path/name/page.htm"};

std::string scratchFile(const char* suffix) {
  std::string pattern = std::string("/tmp/zolv-index-fuzz-XXXXXX") + suffix;
  std::string path = pattern;
  int fd = mkstemps(path.data(), int(std::char_traits<char>::length(suffix)));
  if (fd < 0) std::abort();
  close(fd);
  return path;
}

void writeBytes(const std::string& path, const void* bytes, size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(bytes, 1, size, out);
  std::fclose(out);
}

struct ScratchFiles {
  std::string nav = scratchFile(".nav");
  std::string tch = scratchFile(".tch");
  ScratchFiles() { writeBytes(nav, soundNav, sizeof soundNav - 1); }
  ~ScratchFiles() {
    unlink(nav.c_str());
    unlink(tch.c_str());
  }
};

const ScratchFiles& scratch() {
  static const ScratchFiles files;
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ScratchFiles& files = scratch();
  writeBytes(files.tch, bytes, size);
  // The sound names, and one byte that reaches the cell of its own value (or of its lower-case
  // letter), taken from the end of the input.
  std::string reach(1, size > 0 ? char(bytes[size - 1]) : 'x');
  for (const char* name : soundNames) NavDatabase::findByFile(name, files.nav, files.tch);
  NavNodeList found = NavDatabase::findByFile(reach, files.nav, files.tch);
  if (found && found[found.size()] != nullptr) std::abort();
  if (NavDatabase::isOpen()) std::abort();
  return 0;
}
