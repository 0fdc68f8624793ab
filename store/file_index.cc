// The file-name index: hash cells, buckets of record numbers, and the lookup of a page's nodes.
#include "store/file_index.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "platform/file.h"

NavNodeList::~NavNodeList() { clear(); }

NavNodeList::NavNodeList(NavNodeList&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

NavNodeList& NavNodeList::operator=(NavNodeList&& other) noexcept {
  if (this != &other) {
    clear();
    entries_ = std::exchange(other.entries_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void NavNodeList::append(NavNode* node) {
  // Room for the node and the null entry after it. Doubling keeps a bucket that lists one
  // name many thousand times linear: growing by a fixed step copies the whole array each time.
  if (size_ + 1 >= capacity_) {
    int grownCapacity = capacity_ ? capacity_ * 2 : 16;
    NavNode** grown = new NavNode*[grownCapacity]();
    std::copy(entries_, entries_ + size_, grown);
    delete[] entries_;
    entries_ = grown;
    capacity_ = grownCapacity;
  }
  entries_[size_++] = node;
}

NavNode** NavNodeList::release() {
  size_ = 0;
  capacity_ = 0;
  return std::exchange(entries_, nullptr);
}

void NavNodeList::clear() {
  for (int i = 0; i < size_; ++i) delete entries_[i];
  delete[] entries_;
  entries_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

int32_t fileNameHash(const SharedString& text) {
  uint32_t sum = 0;
  SharedString lowered = lowerCopy(text);
  for (char c : lowered.view()) sum += static_cast<unsigned char>(c);
  return static_cast<int32_t>(sum % 256);
}

namespace {

// The next 4-byte number of the index: the bytes up to a NUL, stripped of white space, decoded.
// A read that gives fewer than 4 bytes is the number 0 and clears `complete`.
int32_t readIndexNumber(File& index, bool& complete) {
  char bytes[4];
  complete = index.read(bytes, sizeof bytes) == sizeof bytes;
  if (!complete) return 0;
  return decodeNumber64(SharedString(bytes, strnlen(bytes, sizeof bytes)).trim());
}

int32_t readIndexNumberAt(File& index, int64_t offset) {
  bool complete = false;
  return index.seek(offset, SeekFrom::start) ? readIndexNumber(index, complete) : 0;
}

}  // namespace

namespace NavDatabase {

NavNodeList findByFile(const SharedString& fileName, const SharedString& navPath,
                       const SharedString& indexPath) {
  constexpr int32_t slot = 1;
  NavNodeList found;
  // The root loaded exactly when its flags carry the in-use bit: a failed open leaves them 0.
  NavNode root = open(navPath, slot);
  File index;
  if ((root.flags & nodeInUse) != 0) index = File::openRead(indexPath, FileMode::binary);
  int32_t list = index.isOpen() ? readIndexNumberAt(index, 4 * int64_t{fileNameHash(fileName)}) : 0;
  int32_t count = list > 0 ? readIndexNumberAt(index, 1020 + 4 * int64_t{list}) : 0;
  SharedString lowerName = lowerCopy(fileName);
  // A record listed again in a damaged bucket is passed over: the matches hold each node once.
  std::unordered_set<int32_t> listed;
  for (int32_t i = 0; i < count; ++i) {
    bool complete = false;
    int32_t record = readIndexNumber(index, complete);
    // Past the end of a truncated index every number reads 0, which names no node.
    if (!complete) break;
    if (!listed.insert(record).second) continue;
    auto node = std::make_unique<NavNode>(record, slot);
    if (!node->load()) continue;
    int anchor = node->file.find('#');
    SharedString name = anchor != 0 ? node->file.head(anchor - 1) : node->file;
    if (name == fileName || lowerCopy(name) == lowerName) found.append(node.release());
  }
  close();
  return found;
}

}  // namespace NavDatabase
