// Message catalogs: each file found as catopen finds it, read once and checked, and its texts
// looked up in that copy; the open catalogs are kept by name.
#include "platform/catalog.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "platform/file.h"

namespace {

constexpr uint32_t catalogMagic = 0x960408de;
constexpr size_t headerSize = 12;  // magic, plane size, plane depth
constexpr size_t entrySize = 12;   // stored set, message number, text offset
// A catalog of the program's few dozen messages is a few kilobytes; a larger file is refused
// rather than read and kept whole.
constexpr int64_t longestCatalog = 16 << 20;
// The entries that the C library appends to NLSPATH, or uses alone without it.
constexpr const char* builtInSearchPath =
    "/usr/share/locale/%L/%N:/usr/share/locale/%L/LC_MESSAGES/%N:"
    "/usr/share/locale/%l/%N:/usr/share/locale/%l/LC_MESSAGES/%N";

uint32_t readWord(std::string_view bytes, size_t at, bool bigEndian) {
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t byte = static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
    value |= byte << (bigEndian ? 8 * (3 - k) : 8 * k);
  }
  return value;
}

constexpr bool bigEndianHost = std::endian::native == std::endian::big;

// Where the parts of a catalog lie, as its header gives them.
struct CatalogLayout {
  uint64_t planeSize = 0;
  uint64_t planeDepth = 0;
  uint64_t entries = 0;   // planeSize * planeDepth, in each of the two tables
  size_t table = 0;       // the table of this machine's byte order
  size_t textsStart = 0;  // the texts follow both tables
};

// The layout of the bytes when they begin with a header of either byte order whose plane size
// and depth are not zero and give two tables that lie inside the bytes.
std::optional<CatalogLayout> layoutOf(std::string_view bytes) {
  if (bytes.size() < headerSize) return std::nullopt;
  // The header is in the byte order of the machine that wrote it.
  bool bigEndianHeader;
  if (readWord(bytes, 0, false) == catalogMagic)
    bigEndianHeader = false;
  else if (readWord(bytes, 0, true) == catalogMagic)
    bigEndianHeader = true;
  else
    return std::nullopt;
  CatalogLayout layout;
  layout.planeSize = readWord(bytes, 4, bigEndianHeader);
  layout.planeDepth = readWord(bytes, 8, bigEndianHeader);
  // The lookup divides by the plane size and reads at least one row of every plane.
  if (layout.planeSize == 0 || layout.planeDepth == 0) return std::nullopt;
  uint64_t room = (bytes.size() - headerSize) / (2 * entrySize);
  if (layout.planeSize > room || layout.planeDepth > room / layout.planeSize) return std::nullopt;
  layout.entries = layout.planeSize * layout.planeDepth;
  // Two copies of the table follow, little-endian and then big-endian; the C library, and the
  // lookup here, read the one of the machine's own byte order.
  layout.table = headerSize + (bigEndianHost ? static_cast<size_t>(entrySize * layout.entries) : 0);
  layout.textsStart = headerSize + static_cast<size_t>(2 * entrySize * layout.entries);
  return layout;
}

// The position in the locale where a scan for one of `marks` that starts at its second byte
// stops: at a mark, or at the end.
size_t scanLocale(const std::string& lang, std::string_view marks) {
  size_t i = 1;
  while (i < lang.size() && marks.find(lang[i]) == std::string_view::npos) ++i;
  return i;
}

// Appends the locale's bytes from `i` on: the first whatever it is (the end gives a zero byte,
// which cuts the path there), then the rest up to the end or, with `stopAtDot`, a ".".
void appendLocaleFrom(std::string& out, const std::string& lang, size_t i, bool stopAtDot) {
  out += lang[i];  // lang[lang.size()] is the terminating zero
  if (i >= lang.size()) return;
  for (++i; i < lang.size() && !(stopAtDot && lang[i] == '.'); ++i) out += lang[i];
}

// Appends what the % sequence of `letter` stands for to `out`. False for an unknown letter,
// which voids the entry.
bool expandSequence(char letter, const std::string& name, const std::string& lang,
                    std::string& out) {
  size_t i;
  switch (letter) {
    case 'N': out += name; return true;
    case 'L': out += lang; return true;
    case 'l':
      out += lang[0];
      for (i = 1; i < lang.size() && lang[i] != '_' && lang[i] != '.'; ++i) out += lang[i];
      return true;
    case 't':
      i = scanLocale(lang, "_.");
      if (i < lang.size() && lang[i] == '_') appendLocaleFrom(out, lang, i + 1, true);
      return true;
    case 'c':
      i = scanLocale(lang, ".");
      if (i < lang.size()) appendLocaleFrom(out, lang, i + 1, false);
      return true;
    case '%': out += '%'; return true;
    default: return false;
  }
}

// Finds the catalog file as catopen would and opens it into `file`; false when no path opens
// or the one that opens is no regular file.
bool openCatalogFile(const std::string& name, File& file) {
  for (const std::string& candidate :
       catalogSearchPaths(name, std::getenv("NLSPATH"), std::getenv("LANG"))) {
    SystemResult result = File::openHostRead(candidate, FileMode::binary, file);
    if (result == SystemResult::ok) return true;
    // The C library stops at the first path that opens, also when it is a directory or FIFO.
    if (result == SystemResult::notRegular) return false;
  }
  return false;
}

// The bytes of the name's catalog file, read once, when they pass the check; empty when the
// file is missing, too large or unsound.
std::string readCheckedCatalog(const SharedString& name) {
  File file;
  if (!openCatalogFile(name.str(), file)) return {};
  int64_t size = file.size();
  std::string bytes;
  if (size < 0 || size > longestCatalog || file.readToEnd(bytes) != SystemResult::ok ||
      bytes.size() > static_cast<size_t>(longestCatalog) || !isSoundCatalog(bytes))
    return {};
  return bytes;
}

// The checked bytes of each open catalog, by descriptor; empty for an open that failed (a sound
// catalog holds at least its header).
struct OpenCatalogs {
  std::map<std::string, CatalogDescriptor> byName;
  std::vector<std::string> bytes;
};

OpenCatalogs& openCatalogs() {
  static OpenCatalogs catalogs;
  return catalogs;
}

}  // namespace

std::vector<std::string> catalogSearchPaths(const std::string& fullName, const char* nlspath,
                                            const char* lang) {
  // The C library sees the name up to its first zero byte.
  std::string name = fullName.substr(0, fullName.find('\0'));
  if (name.find('/') != std::string::npos) return {name};
  std::string locale = lang && *lang ? lang : "C";
  std::string list = nlspath && *nlspath ? std::string(nlspath) + ":" + builtInSearchPath
                                         : std::string(builtInSearchPath);
  std::vector<std::string> paths;
  size_t pos = 0;
  while (pos < list.size()) {
    std::string path;
    if (list[pos] == ':') {
      path = name;  // an empty entry is the bare name, in the working directory
    } else {
      while (pos < list.size() && list[pos] != ':') {
        if (list[pos] != '%') {
          path += list[pos++];
          continue;
        }
        // The letter is taken even when it is the ":" that ends the entry; an unknown one
        // voids the entry and passes over the rest up to the next ":".
        char letter = pos + 1 < list.size() ? list[pos + 1] : '\0';
        pos += 2;
        if (!expandSequence(letter, name, locale, path)) {
          path.clear();
          while (pos < list.size() && list[pos] != ':') ++pos;
        }
      }
    }
    if (!path.empty()) paths.push_back(path.substr(0, path.find('\0')));
    ++pos;
  }
  return paths;
}

bool isSoundCatalog(std::string_view bytes) {
  std::optional<CatalogLayout> layout = layoutOf(bytes);
  if (!layout) return false;
  size_t textsLength = bytes.size() - layout->textsStart;
  uint64_t lastText = 0;
  for (uint64_t entry = 0; entry < layout->entries; ++entry) {
    size_t at = layout->table + static_cast<size_t>(entrySize * entry);
    uint32_t set = readWord(bytes, at, bigEndianHost);
    uint32_t number = readWord(bytes, at + 4, bigEndianHost);
    uint32_t offset = readWord(bytes, at + 8, bigEndianHost);
    if (set == 0 && number == 0 && offset == 0) continue;  // an empty slot
    if (offset >= textsLength) return false;
    if (offset > lastText) lastText = offset;
  }
  // Every text starts at or before the last one, so one zero after that ends them all; the C
  // library also looks for that zero, from the start of the texts when no entry is in use.
  return textsLength == 0 ||
         bytes.substr(layout->textsStart + static_cast<size_t>(lastText)).find('\0') !=
             std::string_view::npos;
}

std::optional<std::string_view> findCatalogText(std::string_view bytes, int set, int number) {
  // The table stores a set as its number plus one and an empty slot as zeros.
  if (set < 1 || set == std::numeric_limits<int>::max() || number < 0) return std::nullopt;
  std::optional<CatalogLayout> layout = layoutOf(bytes);
  if (!layout) return std::nullopt;
  uint32_t storedSet = static_cast<uint32_t>(set) + 1;
  // The C library multiplies the two in int, where a large product wraps, and widens the
  // product with its sign before it takes the remainder; the same slot is found here.
  auto product = static_cast<int32_t>(storedSet * static_cast<uint32_t>(number));
  uint64_t slot = static_cast<uint64_t>(static_cast<int64_t>(product)) % layout->planeSize;
  for (uint64_t plane = 0; plane < layout->planeDepth; ++plane) {
    size_t at = layout->table + static_cast<size_t>(entrySize * (plane * layout->planeSize + slot));
    if (readWord(bytes, at, bigEndianHost) != storedSet ||
        readWord(bytes, at + 4, bigEndianHost) != static_cast<uint32_t>(number))
      continue;
    // The first entry that matches is the message; the check keeps its text inside the bytes,
    // and so does this for bytes that were not checked.
    size_t start = layout->textsStart + readWord(bytes, at + 8, bigEndianHost);
    size_t end = start < bytes.size() ? bytes.find('\0', start) : std::string_view::npos;
    if (end == std::string_view::npos) return std::nullopt;
    return bytes.substr(start, end - start);
  }
  return std::nullopt;
}

CatalogDescriptor openCatalog(const SharedString& name) {
  OpenCatalogs& catalogs = openCatalogs();
  auto found = catalogs.byName.find(name.str());
  if (found != catalogs.byName.end()) {
    // An open that failed earlier is tried again: the catalog may have appeared since. One that
    // opened keeps the bytes it read, whatever happens to the file afterwards.
    std::string& bytes = catalogs.bytes[static_cast<size_t>(found->second)];
    if (bytes.empty()) bytes = readCheckedCatalog(name);
    return found->second;
  }
  // A failed open still gets a descriptor of its own, which answers every default.
  CatalogDescriptor descriptor = static_cast<CatalogDescriptor>(catalogs.bytes.size());
  catalogs.bytes.push_back(readCheckedCatalog(name));
  catalogs.byName.emplace(name.str(), descriptor);
  return descriptor;
}

SharedString catalogText(CatalogDescriptor catalog, int set, int number,
                         const SharedString& defaultText) {
  OpenCatalogs& catalogs = openCatalogs();
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.bytes.size()) return defaultText;
  const std::string& bytes = catalogs.bytes[static_cast<size_t>(catalog)];
  if (bytes.empty()) return defaultText;
  std::optional<std::string_view> text = findCatalogText(bytes, set, number);
  return text ? SharedString(*text) : defaultText;
}
