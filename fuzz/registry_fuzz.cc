// The registry export-file format on arbitrary file bytes: parsing, writing back and finding
// keys, then the registry file's look-ups and the settings read of a named edition over them.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "config/settings.h"
#include "platform/environment.h"
#include "platform/registry.h"

namespace {

// One scratch export file per process, named by ZOLV_REGISTRY.
const std::string& scratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zolv-registry-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    setenv("ZOLV_REGISTRY", pattern, 1);
    std::atexit([] { unlink(std::getenv("ZOLV_REGISTRY")); });
    // Expansions find one variable set and one unset.
    setenv("ZOLVFUZZ", "C:\\expanded", 1);
    unsetenv("HTML_DOC_ROOT");
    unsetenv("SAMPLE_ROOT");
    unsetenv("Directory");
    return std::string(pattern);
  }();
  return path;
}

const char* const keyPaths[] = {
    "SOFTWARE\\Orv\\Quenterra C++\\4.0\\HLP", "Software\\Orv", "", "\\", "SOFTWARE\\Orv\\\\",
};
const char* const valueNames[] = {"HTML_DOC_ROOT", "", "@", "Directory", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string& path = scratchPath();
  std::string text(reinterpret_cast<const char*>(bytes), size);

  // What is written back reads back the same, and every key is found by its number.
  RegistryDocument document;
  if (parseRegistryDocument(text, document)) {
    for (size_t k = 0; k < document.keys.size(); ++k)
      if (findRegistryKey(document, document.keys[k].root(), document.keys[k].path()).key !=
          int32_t(k))
        abort();
    std::string written = formatRegistryDocument(document);
    RegistryDocument again;
    if (!parseRegistryDocument(written, again)) abort();
    if (formatRegistryDocument(again) != written) abort();
  }

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) abort();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);

  RegistryFile file(path);
  for (RegistryRoot root : {RegistryRoot::currentUser, RegistryRoot::localMachine}) {
    for (const char* keyPath : keyPaths) {
      RegistryKey key;
      if (file.openKey(root, keyPath, key) != registryOk) continue;
      for (const char* name : valueNames) {
        char buffer[255];
        int bufferSize = sizeof buffer;
        int type = 0;
        int result = key.queryValue(name, &type, buffer, &bufferSize);
        if (result == registryOk && (bufferSize < 0 || bufferSize > int(sizeof buffer))) abort();
        if (result != registryOk) continue;
        std::string value(buffer, size_t(bufferSize));
        value.push_back('\0');
        char expanded[255];
        int needed = expandEnvironmentReferences(value.c_str(), expanded, sizeof expanded);
        if (needed < 1) abort();
      }
    }
  }

  // The settings of edition 1 as start-up reads them, with a fresh cache.
  isCppIdeEdition = 1;
  isKnownEdition = 1;
  SettingsProfile profile;
  for (const char* name : {"HTML_DOC_ROOT", "SAMPLE_ROOT"}) profile.readSetting(name, "HLP");
  profile.readSetting("Directory", "Install");
  profile.readSetting("HTML_DOC_ROOT", nullptr);
  return 0;
}
