// The registry stand-in: keys and values of one registry export file, read once and looked up
// by their names, and written back to it whole.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/registry_format.h"
#include "platform/shared_string.h"

// The two roots the program opens keys under.
enum class RegistryRoot { currentUser, localMachine };

// Results of the registry operations.
constexpr int registryOk = 0;
constexpr int registryNotFound = 1;  // no such key or value, or no registry file
constexpr int registryMoreData = 2;  // the value does not fit the caller's buffer
constexpr int registryFailed = 3;    // the file could not be read or written

// What one reading of the file gave: its document.
struct RegistrySnapshot;

// An open key: its values as they were when it opened.
class RegistryKey {
 public:
  bool isOpen() const { return snapshot_ != nullptr; }
  void close();

  // Reads the value `name` (without regard to case). `*size` is the buffer's size in bytes; on
  // return it holds the value's size. registryMoreData, with nothing copied, when the value is
  // larger than the buffer; a null buffer only asks for the size. `type` may be null.
  int queryValue(const SharedString& name, int* type, char* buffer, int* size) const;

 private:
  friend class RegistryFile;
  std::shared_ptr<const RegistrySnapshot> snapshot_;
  const std::vector<RegistryValue>* values_ = nullptr;  // null for a key named only by subkeys
};

// The registry of one export file. The file is read and parsed at the first look-up and then
// answers every later one; changes that others make to the file afterwards are not seen. The
// path is in Windows form, as File::openRead takes it; an empty path names no file.
class RegistryFile {
 public:
  explicit RegistryFile(SharedString path) : path_(std::move(path)) {}

  // Opens the key at `path` (backslash-separated, compared without regard to case) under the
  // root. A key exists when the file names it or one of its subkeys. registryNotFound when it
  // does not, or when there is no readable export file.
  int openKey(RegistryRoot root, const SharedString& path, RegistryKey& key);

  // The writers read the file afresh, change it, and write it whole through a temporary file
  // and a rename; look-ups then answer from what was written. No operation calls them.
  //
  // Sets a value, creating the key (and the file, when it does not exist yet) as needed.
  // registryFailed when there is no path, the file exists but is no export file, or the write
  // fails.
  int setValue(RegistryRoot root, const SharedString& path, const SharedString& name, int type,
               const char* data, int size);
  // Deletes a key that has no subkeys; registryNotFound when it does not exist, registryFailed
  // when it has subkeys or the file cannot be rewritten.
  int deleteKey(RegistryRoot root, const SharedString& path);
  // Deletes one value of a key; registryNotFound when the key or the value does not exist.
  int deleteValue(RegistryRoot root, const SharedString& path, const SharedString& name);

 private:
  // Reads the file into a new snapshot, lets `change` alter its document, and writes it back
  // when the change succeeded. A missing file starts as an empty document when `create` is set.
  int change(bool create, const std::function<int(RegistrySnapshot&)>& change);

  SharedString path_;
  bool read_ = false;                                 // the first look-up has read the file
  std::shared_ptr<const RegistrySnapshot> snapshot_;  // null: no readable export file
};
