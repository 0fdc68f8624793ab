// The registry export-file format: the bytes of a file to a document of keys and values and
// back, and the tree that finds a document's keys by root and path. No file is read here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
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
  // The canonical root name, such as HKEY_CURRENT_USER: a text that lives as long as the
  // program, or one that the document's otherRoots keeps.
  std::string_view root;
  // The key path below the root, as written, without trailing backslashes: a view into one of
  // the document's texts.
  std::string_view path;
  std::vector<RegistryValue> values;
};

// The whole of an export file.
struct RegistryDocument {
  bool utf16 = false;    // saved as UTF-16LE with a byte-order mark
  bool utf8Bom = false;  // saved as UTF-8 with a byte-order mark
  bool version5 = true;  // "Windows Registry Editor Version 5.00" (false: "REGEDIT4")
  std::vector<RegistryKeyEntry> keys;
  // The names of roots other than the five known ones, in upper case; shared by copies of the
  // document, so that the keys' roots stay valid in each.
  std::shared_ptr<std::set<std::string, std::less<>>> otherRoots;
  // The texts that the keys' paths view: the text that was parsed and the paths of keys added
  // since; shared by copies of the document like otherRoots.
  std::shared_ptr<std::vector<std::unique_ptr<char[]>>> texts;

  // The canonical name of a root as written: a known root's own name, which a short form such
  // as HKCU stands for too, or the name in upper case, kept in otherRoots.
  std::string_view canonicalRoot(std::string_view written);
  // A text kept as long as the document or a copy of it, such as the path of a key added to it:
  // a copy of `text`, or the `size` bytes of `text` themselves.
  std::string_view keepText(std::string_view text);
  std::string_view keepText(std::unique_ptr<char[]> text, size_t size);
};

// Parses the bytes of an export file, in time and memory proportional to their size. Answers
// false when they are not one (no header line); malformed lines are passed over. Key deletions
// ("[-key]") and value deletions ("name"=-) are applied to what was read before them. The keys
// of the document are unique by root and path, and the values of a key by name.
// `keys`, when given, receives the tree of the document's keys, numbered by their place.
class RegistryKeyTree;
bool parseRegistryDocument(std::string_view bytes, RegistryDocument& document,
                           RegistryKeyTree* keys = nullptr);
// The same for `size` bytes that the document then keeps, which spares copying them.
bool parseRegistryDocument(std::unique_ptr<char[]> bytes, size_t size, RegistryDocument& document,
                           RegistryKeyTree* keys = nullptr);
// The export-file bytes of a document, in its own encoding and header, with CR LF line ends.
std::string formatRegistryDocument(const RegistryDocument& document);

// Root names, key paths and value names compare without regard to the case of ASCII letters.
bool sameRegistryName(std::string_view a, std::string_view b);

// The key path without its trailing backslashes, as keys are named.
std::string_view registryKeyPath(std::string_view path);

// Keys by root and path: a tree of path components (split at each backslash) whose children
// are found through one open-addressing hash table, so that finding a key, adding one, and
// removing a key with everything below it take time in proportion to the path and to what is
// removed. The tree keeps its own copy of the names.
class RegistryKeyTree {
 public:
  static constexpr int32_t noKey = -1;

  // The key number stored at root\path, or noKey.
  int32_t find(std::string_view root, std::string_view path) const;
  // Whether some key lies strictly below root\path.
  bool hasKeyBelow(std::string_view root, std::string_view path) const;
  // Stores `key` at root\path unless a key is stored there already; answers the key stored
  // there now.
  int32_t add(std::string_view root, std::string_view path, int32_t key);
  // Removes root\path and everything below it, handing each key number removed to `removed`.
  void removeAtOrBelow(std::string_view root, std::string_view path,
                       const std::function<void(int32_t)>& removed);
  // Makes room for that many nodes.
  void reserve(size_t nodes);
  // Stores renumbered[k] in place of every key number k.
  void renumber(const std::vector<int32_t>& renumbered);

 private:
  static constexpr uint32_t none = UINT32_MAX;
  static constexpr uint32_t deletedSlot = UINT32_MAX - 1;
  struct Node {
    size_t nameStart = 0;  // the name is nameLength bytes of names_ from here
    uint32_t nameLength = 0;
    uint32_t hash = 0;  // of the parent and the name
    uint32_t parent = none;
    uint32_t first = none;  // first child
    uint32_t next = none;   // siblings, both ways, so that a child unlinks at once
    uint32_t prior = none;
    int32_t key = noKey;
  };

  std::string_view name(uint32_t node) const {
    return std::string_view(names_).substr(nodes_[node].nameStart, nodes_[node].nameLength);
  }
  // The node of root\path, or none.
  uint32_t lookup(std::string_view root, std::string_view path) const;
  // The child of that name, whose hash with the parent is `hash`, or none.
  uint32_t findChild(uint32_t parent, std::string_view name, uint32_t hash) const;
  // The child of that name, made when missing.
  uint32_t child(uint32_t parent, std::string_view name);
  // Takes a node out of its parent's children and out of the hash table.
  void detach(uint32_t node);
  // Puts a node into the hash table, first making room when it is half full.
  void insertSlot(uint32_t node);

  std::vector<Node> nodes_ = std::vector<Node>(1);  // node 0 stands above the roots
  std::string names_;
  std::vector<uint32_t> slots_;  // node numbers, none (empty) or deletedSlot
  size_t usedSlots_ = 0;         // slots that are not empty
  // The last walk of add(): its root and path as written, and the node of the root and of each
  // component with where the component ends in the path.
  struct Step {
    uint32_t node;
    size_t end;  // 0 for the root
  };
  std::string walkedRoot_;
  std::string walkedPath_;
  std::vector<Step> walked_;
};
