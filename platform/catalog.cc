// Catalogs through catopen/catgets, each file checked before the C library maps it; the open
// descriptors are kept by name.
#include "platform/catalog.h"

#include <nl_types.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/file.h"

namespace {

constexpr uint32_t catalogMagic = 0x960408de;
constexpr size_t headerSize = 12;  // magic, plane size, plane depth
constexpr size_t entrySize = 12;   // stored set, message number, text offset
// A catalog of the program's few dozen messages is a few kilobytes; a larger file is refused
// rather than read whole on every message page.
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
bool openCatalogFile(const std::string& name, File& file, std::string& path) {
  for (const std::string& candidate :
       catalogSearchPaths(name, std::getenv("NLSPATH"), std::getenv("LANG"))) {
    SystemResult result = File::openHostRead(candidate, FileMode::binary, file);
    if (result == SystemResult::ok) {
      path = candidate;
      return true;
    }
    // The C library stops at the first path that opens, also when it is a directory or FIFO.
    if (result == SystemResult::notRegular) return false;
  }
  return false;
}

const nl_catd failedCatalog = reinterpret_cast<nl_catd>(-1);

// catopen of the name's file once it has passed the check.
nl_catd openCheckedCatalog(const SharedString& name) {
  File file;
  std::string path;
  if (!openCatalogFile(name.str(), file, path)) return failedCatalog;
  int64_t size = file.size();
  std::string bytes;
  if (size < 0 || size > longestCatalog || file.readToEnd(bytes) != SystemResult::ok ||
      bytes.size() > static_cast<size_t>(longestCatalog) || !isSoundCatalog(bytes))
    return failedCatalog;
  file.close();
  // A path with a "/" is opened as it stands, without a second search.
  if (path.find('/') == std::string::npos) path = "./" + path;
  return catopen(path.c_str(), 0);
}

struct OpenCatalogs {
  std::map<std::string, CatalogDescriptor> byName;
  std::vector<nl_catd> handles;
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
  if (bytes.size() < headerSize) return false;
  // The header is in the byte order of the machine that wrote it.
  bool bigEndianHeader;
  if (readWord(bytes, 0, false) == catalogMagic)
    bigEndianHeader = false;
  else if (readWord(bytes, 0, true) == catalogMagic)
    bigEndianHeader = true;
  else
    return false;
  uint64_t planeSize = readWord(bytes, 4, bigEndianHeader);
  uint64_t planeDepth = readWord(bytes, 8, bigEndianHeader);
  // The lookup divides by the plane size and reads at least one row of every plane.
  if (planeSize == 0 || planeDepth == 0) return false;
  uint64_t room = (bytes.size() - headerSize) / (2 * entrySize);
  if (planeSize > room || planeDepth > room / planeSize) return false;
  uint64_t entries = planeSize * planeDepth;
  size_t textsStart = headerSize + static_cast<size_t>(2 * entrySize * entries);
  size_t textsLength = bytes.size() - textsStart;
  // Two copies of the table follow, little-endian and then big-endian; the C library reads
  // the one of its own byte order.
  bool bigEndianHost = std::endian::native == std::endian::big;
  size_t table = headerSize + (bigEndianHost ? static_cast<size_t>(entrySize * entries) : 0);
  uint64_t lastText = 0;
  for (size_t at = table; at < table + entrySize * entries; at += entrySize) {
    uint32_t set = readWord(bytes, at, bigEndianHost);
    uint32_t number = readWord(bytes, at + 4, bigEndianHost);
    uint32_t offset = readWord(bytes, at + 8, bigEndianHost);
    if (set == 0 && number == 0 && offset == 0) continue;  // an empty slot
    if (offset >= textsLength) return false;
    if (offset > lastText) lastText = offset;
  }
  // Every text starts at or before the last one, so one zero after that ends them all; the C
  // library also looks for that zero, from the start of the texts when no entry is in use.
  return textsLength == 0 || bytes.substr(textsStart + static_cast<size_t>(lastText)).find('\0') !=
                                 std::string_view::npos;
}

CatalogDescriptor openCatalog(const SharedString& name) {
  OpenCatalogs& catalogs = openCatalogs();
  auto found = catalogs.byName.find(name.str());
  if (found != catalogs.byName.end()) {
    // An open that failed earlier is tried again: the catalog may have appeared since.
    nl_catd& handle = catalogs.handles[static_cast<size_t>(found->second)];
    if (handle == failedCatalog) handle = openCheckedCatalog(name);
    return found->second;
  }
  nl_catd handle = openCheckedCatalog(name);
  // A failed open still gets a descriptor of its own, which answers every default.
  CatalogDescriptor descriptor = static_cast<CatalogDescriptor>(catalogs.handles.size());
  catalogs.handles.push_back(handle);
  catalogs.byName.emplace(name.str(), descriptor);
  return descriptor;
}

SharedString catalogText(CatalogDescriptor catalog, int set, int number,
                         const SharedString& defaultText) {
  OpenCatalogs& catalogs = openCatalogs();
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.handles.size()) return defaultText;
  nl_catd handle = catalogs.handles[static_cast<size_t>(catalog)];
  // Sets count from 1. The table stores a set as its number plus one and an empty slot as
  // zeros, which set -1 would match.
  if (handle == failedCatalog || set < 1) return defaultText;
  const char* text = catgets(handle, set, number, defaultText.c_str());
  return text ? SharedString(text) : defaultText;
}
