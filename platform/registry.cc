// The registry stand-in over a registry export file: the file read once into a snapshot, key
// look-ups in the snapshot's document, and the writers' whole rewrite through a temporary file.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/file.h"
#include "platform/result.h"

// One parsed file, held through shared pointers by the RegistryFile and by every key opened from
// it. A later change builds a new snapshot instead of editing this one, so values_ pointers into
// an older snapshot stay valid while a key holds it.
struct RegistrySnapshot {
  RegistryDocument document;
};

namespace {

// Every root other than currentUser is named as the local machine.
std::string_view rootName(RegistryRoot root) {
  return root == RegistryRoot::currentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// missing lets change() tell a file still to be created apart from one that cannot be read.
enum class Load { loaded, missing, failed };

// Reads and parses the whole file into the snapshot; missing only when nothing exists at the
// path.
Load readSnapshot(const SharedString& path, RegistrySnapshot& snapshot) {
  File file;
  SystemResult opened = File::openHostRead(hostPath(path).str(), FileMode::binary, file);
  if (opened != SystemResult::ok)
    return opened == SystemResult::notFound ? Load::missing : Load::failed;
  int64_t size = file.size();
  // A negative size, or one above half of SIZE_MAX, is refused before any allocation.
  if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX / 2) return Load::failed;
  size_t length = static_cast<size_t>(size);
  // A file larger than the memory there is to hold it fails like an unreadable one.
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[length]);
  if (!bytes) return Load::failed;
  size_t got = 0;
  // The loop ends at the expected length or at the first read that yields nothing.
  while (got < length) {
    size_t n = file.read(bytes.get() + got, length - got);
    if (n == 0) break;
    got += n;
  }
  // A short read is a failed one: writing back what was read would lose the rest.
  if (got != length || !parseRegistryDocument({bytes.get(), length}, snapshot.document))
    return Load::failed;
  return Load::loaded;
}

// Writes the document to a temporary file beside `path` and renames it over `path`, so that
// the file is either the old one or the new one whole.
int writeDocument(const SharedString& path, const RegistryDocument& document) {
  std::string target = hostPath(path).str();
  // realpath fails when the target does not exist yet; the path then stays as given.
  if (char* resolved = realpath(target.c_str(), nullptr)) {
    target = resolved;  // write through a symbolic link rather than replacing it
    std::free(resolved);
  }
  struct stat info;
  mode_t mode;
  // An existing file keeps its permission bits. For a new file, umask is read by setting it and
  // putting it back, so a umask of 022 gives 0644.
  if (stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string bytes = formatRegistryDocument(document);
  std::string temporary = target + ".XXXXXX";
  // mkstemp fills in the X's and creates the file with owner-only access, which is why fchmod sets
  // the mode next.
  int fd = mkstemp(temporary.data());
  if (fd < 0) return registryFailed;
  bool ok = fchmod(fd, mode) == 0;
  // Writes continue until every byte is out; a write of zero bytes or an error stops the loop and
  // fails.
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t written =
        retryOnInterrupt([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    ok = written > 0;
    if (ok) done += static_cast<size_t>(written);
  }
  // fsync and close run even after a failed write, so the descriptor is always closed, and the
  // data reaches the disk before the rename makes it visible.
  ok = fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return registryFailed;
  }
  return registryOk;
}

// A value whose name matches under sameRegistryName is replaced in place; otherwise the value is
// appended, so the existing order is kept.
void putValue(std::vector<RegistryValue>& values, RegistryValue value) {
  for (RegistryValue& existing : values) {
    if (sameRegistryName(existing.name.view(), value.name.view())) {
      existing = std::move(value);
      return;
    }
  }
  values.push_back(std::move(value));
}

}  // namespace

void RegistryKey::close() {
  snapshot_.reset();
  values_ = nullptr;
}

// `*size` goes in as the buffer's room and comes out as the data's length. Example: 10 bytes of
// data with room for 4 gives size 10 and registryMoreData. A null buffer only reports the size.
// Without values_ (a root or a parent-only key), every value is not found. When names repeat, the
// last match wins.
int RegistryKey::queryValue(const SharedString& name, int* type, char* buffer, int* size) const {
  if (!snapshot_ || !size) return registryNotFound;
  const RegistryValue* found = nullptr;
  if (values_)
    for (const RegistryValue& value : *values_)
      if (sameRegistryName(value.name.view(), name.view())) found = &value;
  if (!found) return registryNotFound;
  if (type) *type = found->type;
  int available = *size;
  *size = static_cast<int>(found->data.size());
  if (!buffer) return registryOk;
  if (found->data.size() > static_cast<size_t>(available < 0 ? 0 : available))
    return registryMoreData;
  std::memcpy(buffer, found->data.data(), found->data.size());
  return registryOk;
}

int RegistryFile::openKey(RegistryRoot root, const SharedString& path, RegistryKey& key) {
  key.close();
  // The file is read only on the first openKey. A missing or unreadable file leaves snapshot_ null
  // with read_ set, so later opens answer not found until a change succeeds.
  if (!read_) {
    read_ = true;
    auto snapshot = std::make_shared<RegistrySnapshot>();
    if (!path_.empty() && readSnapshot(path_, *snapshot) == Load::loaded)
      snapshot_ = std::move(snapshot);
  }
  if (!snapshot_) return registryNotFound;
  RegistryKeyPlace found = findRegistryKey(snapshot_->document, rootName(root), path.view());
  // A root itself always opens.
  if (found.key < 0 && !found.subkeys && !registryKeyPath(path.view()).empty())
    return registryNotFound;
  key.snapshot_ = snapshot_;
  if (found.key >= 0)
    key.values_ = &snapshot_->document.keys[static_cast<size_t>(found.key)].values;
  return registryOk;
}

// The file is read again before every change, so entries written by others since the last read are
// kept. The cache is replaced only after the new file has been written.
int RegistryFile::change(bool create, const std::function<int(RegistrySnapshot&)>& apply) {
  if (path_.empty()) return registryFailed;
  auto snapshot = std::make_shared<RegistrySnapshot>();
  Load load = readSnapshot(path_, *snapshot);
  if (load == Load::failed) return registryFailed;
  if (load == Load::missing && !create) return registryNotFound;
  int result = apply(*snapshot);
  if (result == registryOk) result = writeDocument(path_, snapshot->document);
  if (result != registryOk) return result;
  snapshot_ = std::move(snapshot);
  read_ = true;
  return registryOk;
}

int RegistryFile::setValue(RegistryRoot root, const SharedString& path, const SharedString& name,
                           int type, const char* data, int size) {
  if (size < 0 || (size > 0 && !data)) return registryFailed;
  return change(true, [&](RegistrySnapshot& snapshot) {
    int32_t found = findRegistryKey(snapshot.document, rootName(root), path.view()).key;
    std::vector<RegistryKeyEntry>& keys = snapshot.document.keys;
    // Only this one key entry is added, under the root's name and the path as registryKeyPath
    // gives it.
    if (found < 0) {
      found = static_cast<int32_t>(keys.size());
      keys.emplace_back(rootName(root), registryKeyPath(path.view()));
    }
    RegistryValue value;
    value.name = name;
    value.type = type;
    // A null `data` is allowed only with size 0 and stores empty data.
    value.data.assign(data ? data : "", static_cast<size_t>(size));
    putValue(keys[static_cast<size_t>(found)].values, std::move(value));
    return registryOk;
  });
}

int RegistryFile::deleteKey(RegistryRoot root, const SharedString& path) {
  return change(false, [&](RegistrySnapshot& snapshot) {
    RegistryKeyPlace found = findRegistryKey(snapshot.document, rootName(root), path.view());
    // Subkeys are checked first, so a key with children, or a path that only has children, answers
    // failed rather than not found.
    if (found.subkeys) return registryFailed;
    if (found.key < 0) return registryNotFound;
    snapshot.document.keys.erase(snapshot.document.keys.begin() + found.key);
    return registryOk;
  });
}

int RegistryFile::deleteValue(RegistryRoot root, const SharedString& path,
                              const SharedString& name) {
  return change(false, [&](RegistrySnapshot& snapshot) {
    int32_t found = findRegistryKey(snapshot.document, rootName(root), path.view()).key;
    if (found < 0) return registryNotFound;
    std::vector<RegistryValue>& values = snapshot.document.keys[static_cast<size_t>(found)].values;
    // Every value of that name is removed; not found when there was none.
    size_t removed = std::erase_if(values, [&](const RegistryValue& v) {
      return sameRegistryName(v.name.view(), name.view());
    });
    return removed ? registryOk : registryNotFound;
  });
}
