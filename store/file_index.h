// The file-name index (.tch): from a page's file name to the navigation nodes that name it.
#pragma once

#include <cstdint>

#include "platform/shared_string.h"
#include "store/nav_database.h"

// The nodes a lookup found: an owning, null-terminated array of node pointers. An empty list
// (no array at all) tests false. found[i] is the i-th node, and the entry after the last node
// is null. The array holds 16 entries at first and doubles whenever full, early enough that a
// null entry always follows the last node.
class NavNodeList {
 public:
  NavNodeList() = default;
  ~NavNodeList();
  NavNodeList(NavNodeList&& other) noexcept;
  NavNodeList& operator=(NavNodeList&& other) noexcept;
  NavNodeList(const NavNodeList&) = delete;
  NavNodeList& operator=(const NavNodeList&) = delete;

  explicit operator bool() const { return entries_ != nullptr; }
  // Entry i, 0 <= i < capacity(); null past the last node.
  NavNode* operator[](int i) const { return entries_[i]; }
  // The null-terminated array itself, or null.
  NavNode** get() const { return entries_; }
  int size() const { return size_; }
  int capacity() const { return capacity_; }
  // Takes ownership of `node` and appends it.
  void append(NavNode* node);
  // Gives up the array and its nodes: the caller deletes each node and then the array
  // (delete[]).
  NavNode** release();

 private:
  void clear();
  NavNode** entries_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
};

// The sum of the byte values of the name's lower-case form, modulo 256.
int32_t fileNameHash(const SharedString& text);

namespace NavDatabase {

// Looks `fileName` up in the index at `indexPath` and answers the nodes of the database at
// `navPath` (opened in slot 1) whose file field, up to its first "#", equals the name exactly
// or without regard to case, loaded and in the order of the index, each node once. Empty when
// the database or the index cannot be read or nothing matches. Leaves no navigation file open.
NavNodeList findByFile(const SharedString& fileName, const SharedString& navPath,
                       const SharedString& indexPath);

}  // namespace NavDatabase
