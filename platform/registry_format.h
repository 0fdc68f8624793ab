// The registry export-file format: the bytes of a file to a document of keys and values and
// back, and the index that finds a document's keys by root and path. No file is read here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_string.h"

// Value kinds, numbered as in the export format's hex(N) notation.
constexpr int registryNone = 0;
constexpr int registryString = 1;
constexpr int registryExpandString = 2;
constexpr int registryBinary = 3;
constexpr int registryDword = 4;
constexpr int registryMultiString = 7;

// One value of a key. String kinds hold their text as bytes with its terminating zero; a dword
// holds 4 bytes, least significant first; other kinds hold their raw bytes.
struct RegistryValue {
  SharedString name;  // empty for the key's default value ("@")
  int type = registryNone;
  std::string data;
};

// One key of the export file, under the root it was written with.
struct RegistryKeyEntry {
  RegistryKeyEntry() = default;
  // `root` is a canonical root name, such as HKEY_CURRENT_USER; `path` the key path below it,
  // as written, without trailing backslashes.
  RegistryKeyEntry(std::string_view root, std::string_view path) : rootLength(root.size()) {
    name.reserve(root.size() + 1 + path.size());
    name.append(root);
    if (!path.empty()) name.append(1, '\\').append(path);
  }

  std::string_view root() const { return std::string_view(name).substr(0, rootLength); }
  std::string_view path() const {
    return rootLength < name.size() ? std::string_view(name).substr(rootLength + 1) : "";
  }

  std::string name;  // the root, and the path after a backslash unless it is empty
  size_t rootLength = 0;
  std::vector<RegistryValue> values;
};

// The whole of an export file.
struct RegistryDocument {
  bool utf16 = false;    // saved as UTF-16LE with a byte-order mark
  bool utf8Bom = false;  // saved as UTF-8 with a byte-order mark
  bool version5 = true;  // "Windows Registry Editor Version 5.00" (false: "REGEDIT4")
  std::vector<RegistryKeyEntry> keys;
};

// Parses the bytes of an export file, in time and memory proportional to their size. Answers
// false when they are not one (no header line); malformed lines are passed over. Key deletions
// ("[-key]") and value deletions ("name"=-) are applied to what was read before them. The keys
// of the document are unique by root and path, and the values of a key by name.
bool parseRegistryDocument(std::string_view bytes, RegistryDocument& document);
// The export-file bytes of a document, in its own encoding and header, with CR LF line ends.
std::string formatRegistryDocument(const RegistryDocument& document);

// Root names, key paths and value names compare without regard to the case of ASCII letters.
bool sameRegistryName(std::string_view a, std::string_view b);

// The key path without its trailing backslashes, as keys are named.
std::string_view registryKeyPath(std::string_view path);

// Where root\\path leads in a document: the key of that name (its place in the document's
// keys, or -1 when there is none) and whether keys lie below it. Root and path compare without
// regard to case; the document's keys are looked through one by one.
struct RegistryKeyPlace {
  int32_t key = -1;
  bool subkeys = false;
};
RegistryKeyPlace findRegistryKey(const RegistryDocument& document, std::string_view root,
                                 std::string_view path);
