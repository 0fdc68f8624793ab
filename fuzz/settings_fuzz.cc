// The settings file of the generic lookup on arbitrary file bytes: the bytes are the .ini file
// in a scratch working directory, and a generic and a named edition resolve their directories.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"

namespace {

// The scratch working directory of the process, made once; no environment names a root. Each
// input runs inside it and goes back, since the fuzzer reads its corpus by relative paths.
const std::string& scratchDirectory() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zolv-settings-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    for (const char* name : {"FUZZDOC_HLP", "QNCZOLV_HLP", "ZOLV_REGISTRY", "HTML_DOC_ROOT",
                             "SAMPLE_ROOT", "Directory"})
      unsetenv(name);
    return std::string(pattern);
  }();
  static const bool cleanup = [] {
    return std::atexit([] {
             for (const char* name : {"/fuzzdoc.ini", "/qnczolv.ini"})
               unlink((path + name).c_str());
             rmdir(path.c_str());
           }) == 0;
  }();
  (void)cleanup;
  return path;
}

void writeBytes(const char* path, const uint8_t* bytes, size_t size) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) abort();
  std::fwrite(bytes, 1, size, out);
  std::fclose(out);
}

void check(const Config& config) {
  if (config.docRoot.empty() || config.docRoot.last() != '\\') abort();
  if (config.edition != editionGeneric) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string home = [] {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) abort();
    return std::string(buffer);
  }();
  if (chdir(scratchDirectory().c_str()) != 0) abort();
  writeBytes("fuzzdoc.ini", bytes, size);
  writeBytes("qnczolv.ini", bytes, size);
  check(Config::resolve("C:\\cgi-bin\\FuzzDoc.exe"));
  // A named edition without a root looks it up the same way, keeping its own file names.
  Config named = Config::resolve("C:\\cgi-bin\\qnczolv.exe");
  check(named);
  if (named.zipName != "qncpp.zip") abort();
  if (chdir(home.c_str()) != 0) abort();
  return 0;
}
