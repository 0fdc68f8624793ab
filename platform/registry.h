// The registry stand-in: keys and values read from a registry export file named by the
// environment variable ZOLV_REGISTRY, and written back to it whole.
#pragma once

#include <string>
#include <vector>

#include "platform/shared_string.h"

// The two roots the program opens keys under.
enum class RegistryRoot { currentUser, localMachine };

// Value kinds, numbered as in the export format's hex(N) notation.
constexpr int registryNone = 0;
constexpr int registryString = 1;
constexpr int registryExpandString = 2;
constexpr int registryBinary = 3;
constexpr int registryDword = 4;
constexpr int registryMultiString = 7;

// Results of the registry operations.
constexpr int registryOk = 0;
constexpr int registryNotFound = 1;  // no such key or value, or no registry file
constexpr int registryMoreData = 2;  // the value does not fit the caller's buffer
constexpr int registryFailed = 3;    // the file could not be read or written

// One value of a key. String kinds hold their text as bytes with its terminating zero; a dword
// holds 4 bytes, least significant first; other kinds hold their raw bytes.
struct RegistryValue {
  SharedString name;  // empty for the key's default value ("@")
  int type = registryNone;
  std::string data;
};

// One key of the export file, under the root it was written with.
struct RegistryKeyEntry {
  SharedString root;  // canonical root name, such as HKEY_CURRENT_USER
  SharedString path;  // the key path below the root, as written
  std::vector<RegistryValue> values;
};

// The whole of an export file.
struct RegistryDocument {
  bool utf16 = false;    // saved as UTF-16LE with a byte-order mark
  bool utf8Bom = false;  // saved as UTF-8 with a byte-order mark
  bool version5 = true;  // "Windows Registry Editor Version 5.00" (false: "REGEDIT4")
  std::vector<RegistryKeyEntry> keys;
};

// Parses the bytes of an export file. Answers false when they are not one (no header line);
// malformed lines are passed over. Key deletions ("[-key]") and value deletions ("name"=-) are
// applied to what was read before them.
bool parseRegistryDocument(const std::string& bytes, RegistryDocument& document);
// The export-file bytes of a document, in its own encoding and header, with CR LF line ends.
std::string formatRegistryDocument(const RegistryDocument& document);

// An open key: a snapshot of its values, taken when it opened.
class RegistryKey {
 public:
  bool isOpen() const { return open_; }
  void close();

 private:
  friend int openRegistryKey(RegistryRoot root, const SharedString& path, RegistryKey& key);
  friend int queryRegistryValue(const RegistryKey& key, const SharedString& name, int* type,
                                char* buffer, int* size);
  bool open_ = false;
  std::vector<RegistryValue> values_;
};

// Opens the key at `path` (backslash-separated, compared without regard to case) under the root.
// A key exists when the file names it or one of its subkeys. registryNotFound when it does not,
// or when ZOLV_REGISTRY is unset or names no readable export file.
int openRegistryKey(RegistryRoot root, const SharedString& path, RegistryKey& key);

// Reads the value `name` (without regard to case) of an open key. `*size` is the buffer's size
// in bytes; on return it holds the value's size. registryMoreData, with nothing copied, when the
// value is larger than the buffer; a null buffer only asks for the size. `type` may be null.
int queryRegistryValue(const RegistryKey& key, const SharedString& name, int* type, char* buffer,
                       int* size);

// Sets a value, creating the key (and the file, when it does not exist yet) as needed. The file
// is rewritten whole through a temporary file and a rename. registryFailed when ZOLV_REGISTRY
// is unset, the file exists but is no export file, or the write fails.
int setRegistryValue(RegistryRoot root, const SharedString& path, const SharedString& name,
                     int type, const char* data, int size);
// Deletes a key that has no subkeys; registryNotFound when it does not exist, registryFailed
// when it has subkeys or the file cannot be rewritten.
int deleteRegistryKey(RegistryRoot root, const SharedString& path);
// Deletes one value of a key; registryNotFound when the key or the value does not exist.
int deleteRegistryValue(RegistryRoot root, const SharedString& path, const SharedString& name);

// Expands %NAME% references of `text` by the environment (names matched exactly); a reference
// to an unset variable, and a "%" without a closing one, stay as written. Answers the size of
// the result including its terminating zero, and writes it to `buffer` only when it fits in
// `size` bytes.
int expandEnvironmentReferences(const char* text, char* buffer, int size);
