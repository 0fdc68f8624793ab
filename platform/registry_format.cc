// The registry export-file format: decoding the bytes of a file into a document and encoding a
// document into bytes, with the UTF-16LE and UTF-8 conversions it needs.
#include "platform/registry_format.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

const char* const headerVersion5 = "Windows Registry Editor Version 5.00";
const char* const headerVersion4 = "REGEDIT4";

bool startsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameRegistryName(text.substr(0, prefix.size()), prefix);
}

std::string_view trimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string_view trimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return s.substr(0, n);
}

std::string_view trimBoth(std::string_view s) { return trimRight(trimLeft(s)); }

// Eight bytes at a time, with the ASCII letters lowered: a high bit marks each byte from 'A'
// to 'Z' (one below 0x80 whose low seven bits are at least 'A' and at most 'Z'), and that bit
// shifted down to 0x20 lowers it.
uint64_t foldWord(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  uint64_t low = word & (0x7F * ones);
  uint64_t atLeastA = low + (0x80 - 'A') * ones;
  uint64_t aboveZ = low + (0x80 - 'Z' - 1) * ones;
  uint64_t letters = atLeastA & ~aboveZ & ~word & (0x80 * ones);
  return word | (letters >> 2);
}

// The bytes from `at` (up to eight, fewer at the end) as one word. Fewer than eight are read
// as overlapping pieces, which hash the same text alike without a loop over its bytes.
uint64_t loadWord(std::string_view text, size_t at) {
  const char* p = text.data() + at;
  size_t n = std::min<size_t>(8, text.size() - at);
  uint64_t word = 0;
  if (n == 8) {
    std::memcpy(&word, p, 8);
  } else if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    word = low | (static_cast<uint64_t>(high) << (8 * (n - 4)));
  } else if (n > 0) {
    auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    word = byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
  }
  return word;
}

// The length of the longest common beginning of two texts.
size_t commonPrefix(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x == y) continue;
    // Read least significant byte first, the lowest differing bit lies in the first differing
    // byte; elsewhere the bytes are compared one by one.
    if constexpr (std::endian::native == std::endian::little)
      return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
    break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// A hash of the text with its ASCII letters lowered, so that names that compare alike hash
// alike.
uint64_t foldedHash(std::string_view text, uint64_t seed) {
  uint64_t hash = (seed + text.size()) * 0x9E3779B97F4A7C15ull;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ foldWord(word)) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    mix(word);
  }
  if (at < text.size()) mix(loadWord(text, at));
  hash *= 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

// ---- UTF-16LE and UTF-8

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16LE code units to UTF-8; an odd last byte is dropped, a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

void appendUnit(std::string& out, uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

// UTF-8 to UTF-16LE; a byte that does not start a well-formed sequence stands for itself
// (U+0000 to U+00FF), so that no byte is lost.
std::string utf8ToUtf16(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t code = c;
    bool wellFormed = length > 0 && i + length <= text.size();
    if (wellFormed && length > 1) {
      code = c & (0xFF >> (length + 1));
      for (size_t k = 1; k < length && wellFormed; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        wellFormed = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
      }
      static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      wellFormed = wellFormed && code >= smallest[length] && code <= 0x10FFFF &&
                   !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (!wellFormed) {
      code = c;
      length = 1;
    }
    if (code >= 0x10000) {
      appendUnit(out, 0xD800 + ((code - 0x10000) >> 10));
      appendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      appendUnit(out, code);
    }
    i += length;
  }
  return out;
}

bool isStringKind(int type) {
  return type == registryString || type == registryExpandString || type == registryMultiString;
}

// ---- Formatting

std::string escapeQuoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string hexBytes(std::string_view bytes, size_t column) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    column += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++column;
      if (column > 76) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
  return out;
}

// A string value that can be written as "name"="text": terminated by its only zero, and with no
// line end inside.
bool writableAsQuoted(const RegistryValue& value) {
  if (value.type != registryString || value.data.empty() || value.data.back() != '\0') return false;
  std::string_view text(value.data.data(), value.data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::string formatValue(const RegistryValue& value, bool version5) {
  std::string line = value.name.empty() ? "@" : "\"" + escapeQuoted(value.name.view()) + "\"";
  line += '=';
  if (writableAsQuoted(value)) {
    line += "\"" + escapeQuoted(std::string_view(value.data.data(), value.data.size() - 1)) + "\"";
  } else if (value.type == registryDword && value.data.size() == 4) {
    uint32_t number = 0;
    for (int k = 3; k >= 0; --k)
      number = (number << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(k)]);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", number);
    line += text;
  } else {
    if (value.type == registryBinary) {
      line += "hex:";
    } else {
      char text[24];
      std::snprintf(text, sizeof text, "hex(%x):", static_cast<unsigned>(value.type));
      line += text;
    }
    std::string bytes = version5 && isStringKind(value.type) ? utf8ToUtf16(value.data) : value.data;
    line += hexBytes(bytes, line.size());
  }
  return line;
}

// ---- Parsing

const struct {
  std::string_view alias;
  std::string_view name;
} rootNames[] = {
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKEY_USERS", "HKEY_USERS"},
    {"HKU", "HKEY_USERS"},
    {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
    {"HKCC", "HKEY_CURRENT_CONFIG"},
};

// The canonical name of a known root or short form; empty for any other root name.
std::string_view knownRoot(std::string_view written) {
  for (const auto& root : rootNames)
    if (sameRegistryName(written, root.alias)) return root.name;
  return {};
}

// The lines of a text, split at LF with one CR before each LF dropped; what follows the last LF
// is a line too.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (position_ > text_.size()) return false;
    size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(position_, end - position_);
    position_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// A quoted text from s[pos] == '"': "\\" stands for a backslash and "\"" for a double quote;
// any other backslash stands for itself. False when the closing quote is missing.
bool readQuoted(std::string_view s, size_t& pos, std::string& out) {
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    out += c;
  }
  return false;
}

// A hexadecimal number of 1 to 8 digits making up the whole of `s`.
bool readHexNumber(std::string_view s, uint32_t& number) {
  if (s.empty() || s.size() > 8) return false;
  number = 0;
  for (char c : s) {
    int digit = SharedString::hexPair('0', c);
    if (digit < 0) return false;
    number = number * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// Comma-separated byte values, each one or two hex digits; white space around them allowed.
bool readHexBytes(std::string_view s, std::string& out) {
  out.clear();
  s = trimBoth(s);
  if (s.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    std::string_view token = trimBoth(
        s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    int byte = token.size() == 2   ? SharedString::hexPair(token[0], token[1])
               : token.size() == 1 ? SharedString::hexPair('0', token[0])
                                   : -1;
    if (byte < 0) return false;
    out += static_cast<char>(byte);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// The data part of a value line (after "="), continued over following lines while it ends in a
// backslash, as long hex data is written.
std::string joinContinued(LineCursor& lines, std::string_view data) {
  std::string joined(trimRight(data));
  std::string_view next;
  while (!joined.empty() && joined.back() == '\\' && lines.next(next)) {
    joined.pop_back();
    joined += trimBoth(next);
  }
  if (!joined.empty() && joined.back() == '\\') joined.pop_back();
  return joined;
}

enum class ValueLine { set, remove, malformed };

// Parses one value line, `line` without its leading blanks; continuation lines are taken from
// `lines`.
ValueLine parseValueLine(std::string_view line, LineCursor& lines, bool version5,
                         RegistryValue& value) {
  size_t pos = 0;
  std::string name;
  if (line[0] == '@') {
    pos = 1;
  } else if (!readQuoted(line, pos, name)) {
    return ValueLine::malformed;
  }
  std::string_view rest = trimLeft(line.substr(pos));
  if (rest.empty() || rest[0] != '=') return ValueLine::malformed;
  rest = trimLeft(rest.substr(1));
  value = RegistryValue();
  value.name = SharedString(std::move(name));

  if (!rest.empty() && rest[0] == '"') {
    size_t end = 0;
    std::string text;
    if (!readQuoted(rest, end, text) || !trimBoth(rest.substr(end)).empty())
      return ValueLine::malformed;
    value.type = registryString;
    value.data = std::move(text);
    value.data += '\0';
    return ValueLine::set;
  }
  if (trimRight(rest) == "-") return ValueLine::remove;
  if (startsWithText(rest, "dword:")) {
    uint32_t number;
    if (!readHexNumber(trimBoth(rest.substr(6)), number)) return ValueLine::malformed;
    value.type = registryDword;
    for (int k = 0; k < 4; ++k) value.data += static_cast<char>((number >> (8 * k)) & 0xFF);
    return ValueLine::set;
  }
  if (!startsWithText(rest, "hex")) return ValueLine::malformed;
  std::string_view kind = rest.substr(3);
  int type = registryBinary;
  if (!kind.empty() && kind[0] == '(') {
    size_t close = kind.find(')');
    uint32_t number;
    if (close == std::string_view::npos || !readHexNumber(kind.substr(1, close - 1), number) ||
        number > INT_MAX)
      return ValueLine::malformed;
    type = static_cast<int>(number);
    kind = kind.substr(close + 1);
  }
  if (kind.empty() || kind[0] != ':') return ValueLine::malformed;
  std::string bytes;
  if (!readHexBytes(joinContinued(lines, kind.substr(1)), bytes)) return ValueLine::malformed;
  value.type = type;
  // String kinds are saved as UTF-16LE by version 5 editors; the program reads them as text.
  value.data = version5 && isStringKind(type) ? utf16ToUtf8(bytes) : std::move(bytes);
  return ValueLine::set;
}

// The key and value lines after the header, applied to a document one at a time. Keys are
// found through a key tree and values through one hash set of (key, slot) pairs; a deleted key
// (its root emptied) or value stays in place, marked, until finish() drops it, so that no
// deletion moves the rest.
class DocumentParser {
 public:
  DocumentParser(RegistryDocument& document, size_t expectedKeys)
      : document_(document), values_(0, ValueHash{&document}, ValueSame{&document}) {
    document_.keys.reserve(expectedKeys);
    keys_.reserve(expectedKeys);
  }

  void keyLine(std::string_view line);
  void valueLine(std::string_view line, LineCursor& lines);
  // Drops what was deleted; the document is then complete, and `keys` (when not null) receives
  // the tree of its keys.
  void finish(RegistryKeyTree* keys);

 private:
  // A type no value line produces: the slot of a deleted value.
  static constexpr int deletedValue = -1;
  struct ValueRef {
    uint32_t key;
    uint32_t slot;
  };
  struct ValueHash {
    const RegistryDocument* document;
    size_t operator()(const ValueRef& ref) const {
      return foldedHash(document->keys[ref.key].values[ref.slot].name.view(), ref.key);
    }
  };
  struct ValueSame {
    const RegistryDocument* document;
    bool operator()(const ValueRef& a, const ValueRef& b) const {
      return a.key == b.key && sameRegistryName(document->keys[a.key].values[a.slot].name.view(),
                                                document->keys[b.key].values[b.slot].name.view());
    }
  };

  void deleteKey(int32_t key);

  RegistryDocument& document_;
  RegistryKeyTree keys_;
  std::unordered_set<ValueRef, ValueHash, ValueSame> values_;
  int32_t current_ = RegistryKeyTree::noKey;  // the key the value lines belong to
  std::string_view writtenRoot_;  // the root of the last key line as written, once one was,
  std::string_view rootName_;     // and its canonical name
};

void DocumentParser::keyLine(std::string_view line) {
  current_ = RegistryKeyTree::noKey;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return;
  std::string_view inner = line.substr(1, close - 1);
  bool remove = !inner.empty() && inner[0] == '-';
  if (remove) inner.remove_prefix(1);
  // The root ends at the first backslash. Key lines mostly repeat the root of the line before,
  // which spares looking for it and for its canonical name again.
  size_t rootEnd = writtenRoot_.size();
  if (rootEnd == 0 || !inner.starts_with(writtenRoot_) ||
      (inner.size() > rootEnd && inner[rootEnd] != '\\')) {
    rootEnd = std::min(inner.find('\\'), inner.size());
    if (rootEnd == 0) return;
    writtenRoot_ = inner.substr(0, rootEnd);
    rootName_ = document_.canonicalRoot(writtenRoot_);
  }
  std::string_view path =
      registryKeyPath(rootEnd < inner.size() ? inner.substr(rootEnd + 1) : std::string_view());
  std::string_view rootName = rootName_;
  if (remove) {
    keys_.removeAtOrBelow(rootName, path, [this](int32_t key) { deleteKey(key); });
    return;
  }
  int32_t added = static_cast<int32_t>(document_.keys.size());
  int32_t found = keys_.add(rootName, path, added);
  if (found == added) document_.keys.push_back({rootName, path, {}});
  current_ = found;
}

void DocumentParser::valueLine(std::string_view line, LineCursor& lines) {
  if (current_ == RegistryKeyTree::noKey) return;
  RegistryValue value;
  ValueLine kind = parseValueLine(line, lines, document_.version5, value);
  if (kind == ValueLine::malformed) return;
  // The value goes to the end of its key; when the key has one of that name already, the new
  // one takes that one's place instead (and a deletion only finds it).
  std::vector<RegistryValue>& values = document_.keys[static_cast<size_t>(current_)].values;
  values.push_back(std::move(value));
  ValueRef added{static_cast<uint32_t>(current_), static_cast<uint32_t>(values.size() - 1)};
  if (kind == ValueLine::set) {
    auto [present, inserted] = values_.insert(added);
    if (inserted) return;
    values[present->slot] = std::move(values.back());
  } else if (auto present = values_.find(added); present != values_.end()) {
    RegistryValue& deleted = values[present->slot];
    values_.erase(present);
    deleted = RegistryValue();
    deleted.type = deletedValue;
  }
  values.pop_back();
}

void DocumentParser::deleteKey(int32_t key) {
  std::vector<RegistryValue>& values = document_.keys[static_cast<size_t>(key)].values;
  for (size_t slot = 0; slot < values.size(); ++slot)
    if (values[slot].type != deletedValue)
      values_.erase(ValueRef{static_cast<uint32_t>(key), static_cast<uint32_t>(slot)});
  std::vector<RegistryValue>().swap(values);
  document_.keys[static_cast<size_t>(key)].root = {};
}

void DocumentParser::finish(RegistryKeyTree* keys) {
  values_.clear();
  std::vector<RegistryKeyEntry>& entries = document_.keys;
  std::vector<int32_t> renumbered(entries.size(), RegistryKeyTree::noKey);
  size_t kept = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].root.empty()) continue;
    std::erase_if(entries[k].values, [](const RegistryValue& v) { return v.type == deletedValue; });
    if (kept != k) entries[kept] = std::move(entries[k]);
    renumbered[k] = static_cast<int32_t>(kept++);
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  if (keys) {
    // The numbers change only where keys were deleted.
    if (kept != renumbered.size()) keys_.renumber(renumbered);
    *keys = std::move(keys_);
  }
}

// Walks from the top node through the root and each component of the path, `step` answering
// the child of a node by name (or none).
template <typename Step>
uint32_t descend(std::string_view root, std::string_view path, uint32_t none, Step step) {
  uint32_t node = step(0u, root);
  if (node == none || path.empty()) return node;
  for (size_t start = 0;;) {
    size_t slash = path.find('\\', start);
    node = step(node, path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                         : slash - start));
    if (node == none || slash == std::string_view::npos) return node;
    start = slash + 1;
  }
}

}  // namespace

bool sameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerChar(a[i]) != lowerChar(b[i])) return false;
  return true;
}

std::string_view registryKeyPath(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

std::string_view RegistryDocument::canonicalRoot(std::string_view written) {
  std::string_view known = knownRoot(written);
  if (!known.empty()) return known;
  if (!otherRoots) otherRoots = std::make_shared<std::set<std::string, std::less<>>>();
  std::string upper = SharedString(written).uppered().str();
  auto found = otherRoots->find(upper);
  if (found == otherRoots->end()) found = otherRoots->insert(std::move(upper)).first;
  return *found;
}

std::string_view RegistryDocument::keepText(std::unique_ptr<char[]> text, size_t size) {
  if (!texts) texts = std::make_shared<std::vector<std::unique_ptr<char[]>>>();
  texts->push_back(std::move(text));
  return std::string_view(texts->back().get(), size);
}

std::string_view RegistryDocument::keepText(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  return keepText(std::move(copy), text.size());
}

bool parseRegistryDocument(std::string_view bytes, RegistryDocument& document,
                           RegistryKeyTree* keys) {
  std::unique_ptr<char[]> copy(new char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return parseRegistryDocument(std::move(copy), bytes.size(), document, keys);
}

bool parseRegistryDocument(std::unique_ptr<char[]> bytes, size_t size, RegistryDocument& document,
                           RegistryKeyTree* keys) {
  document = RegistryDocument();
  // The keys' paths view the text, which the document keeps: for a UTF-16 file its UTF-8 text
  // in place of the bytes.
  std::string_view text(bytes.get(), size);
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
      static_cast<unsigned char>(text[1]) == 0xFE) {
    document.utf16 = true;
    std::string decoded = utf16ToUtf8(text.substr(2));
    bytes.reset();
    text = document.keepText(decoded);
  } else {
    text = document.keepText(std::move(bytes), size);
    if (text.starts_with("\xEF\xBB\xBF")) {
      document.utf8Bom = true;
      text.remove_prefix(3);
    }
  }

  LineCursor lines(text);
  std::string_view line;
  bool found = false;
  while (!found && lines.next(line)) found = !trimBoth(line).empty();
  if (!found) return false;
  std::string_view header = trimBoth(line);
  if (header == headerVersion5) {
    document.version5 = true;
  } else if (header == headerVersion4) {
    document.version5 = false;
  } else {
    return false;
  }

  // Room for as many keys as lines begin with "[", which spares growing the arrays key by key.
  size_t keyLines = 0;
  for (size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 2))
    ++keyLines;
  DocumentParser parser(document, std::min(keyLines, text.size() / 8));
  while (lines.next(line)) {
    line = trimLeft(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[')
      parser.keyLine(line);
    else if (line[0] == '"' || line[0] == '@')
      parser.valueLine(line, lines);
  }
  parser.finish(keys);
  return true;
}

std::string formatRegistryDocument(const RegistryDocument& document) {
  std::string text = document.version5 ? headerVersion5 : headerVersion4;
  text += "\r\n";
  for (const RegistryKeyEntry& key : document.keys) {
    text += "\r\n[";
    text += key.root;
    if (!key.path.empty()) {
      text += '\\';
      text += key.path;
    }
    text += "]\r\n";
    for (const RegistryValue& value : key.values) {
      text += formatValue(value, document.version5);
      text += "\r\n";
    }
  }
  if (document.utf16) return "\xFF\xFE" + utf8ToUtf16(text);
  if (document.utf8Bom) return "\xEF\xBB\xBF" + text;
  return text;
}

// ---- The key tree

uint32_t RegistryKeyTree::findChild(uint32_t parent, std::string_view name, uint32_t hash) const {
  if (slots_.empty()) return none;
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    uint32_t node = slots_[at];
    if (node == none) return none;
    if (node != deletedSlot && nodes_[node].hash == hash && nodes_[node].parent == parent &&
        sameRegistryName(this->name(node), name))
      return node;
  }
}

uint32_t RegistryKeyTree::lookup(std::string_view root, std::string_view path) const {
  return descend(root, path, none, [this](uint32_t parent, std::string_view name) {
    return findChild(parent, name, static_cast<uint32_t>(foldedHash(name, parent)));
  });
}

void RegistryKeyTree::insertSlot(uint32_t node) {
  if ((usedSlots_ + 1) * 2 > slots_.size()) {
    // Rebuilt with room for four times the nodes held, which also drops the deletion marks.
    std::vector<uint32_t> held;
    for (uint32_t n : slots_)
      if (n != none && n != deletedSlot) held.push_back(n);
    held.push_back(node);
    size_t size = 16;
    while (size < 4 * held.size()) size *= 2;
    slots_.assign(size, none);
    usedSlots_ = held.size();
    for (uint32_t n : held) {
      size_t at = nodes_[n].hash & (size - 1);
      while (slots_[at] != none) at = (at + 1) & (size - 1);
      slots_[at] = n;
    }
    return;
  }
  size_t mask = slots_.size() - 1;
  size_t at = nodes_[node].hash & mask;
  while (slots_[at] != none && slots_[at] != deletedSlot) at = (at + 1) & mask;
  if (slots_[at] == none) ++usedSlots_;
  slots_[at] = node;
}

uint32_t RegistryKeyTree::child(uint32_t parent, std::string_view name) {
  uint32_t hash = static_cast<uint32_t>(foldedHash(name, parent));
  uint32_t found = findChild(parent, name, hash);
  if (found != none) return found;
  uint32_t node = static_cast<uint32_t>(nodes_.size());
  Node added;
  added.nameStart = names_.size();
  added.nameLength = static_cast<uint32_t>(name.size());
  added.hash = hash;
  added.parent = parent;
  added.next = nodes_[parent].first;
  names_ += name;
  if (added.next != none) nodes_[added.next].prior = node;
  nodes_[parent].first = node;
  nodes_.push_back(added);
  insertSlot(node);
  return node;
}

void RegistryKeyTree::detach(uint32_t node) {
  size_t mask = slots_.size() - 1;
  size_t at = nodes_[node].hash & mask;
  while (slots_[at] != node) at = (at + 1) & mask;
  slots_[at] = deletedSlot;
  Node& gone = nodes_[node];
  if (gone.prior != none)
    nodes_[gone.prior].next = gone.next;
  else
    nodes_[gone.parent].first = gone.next;
  if (gone.next != none) nodes_[gone.next].prior = gone.prior;
  gone.next = gone.prior = none;
}

int32_t RegistryKeyTree::find(std::string_view root, std::string_view path) const {
  uint32_t node = lookup(root, path);
  return node == none ? noKey : nodes_[node].key;
}

bool RegistryKeyTree::hasKeyBelow(std::string_view root, std::string_view path) const {
  // Every node in the tree has a key at it or below it, so any child will do.
  uint32_t node = lookup(root, path);
  return node != none && nodes_[node].first != none;
}

int32_t RegistryKeyTree::add(std::string_view root, std::string_view path, int32_t key) {
  // Keys mostly follow each other in order, sharing their first components with the key added
  // before: the walk starts below the components written the same way as that key's.
  size_t common = commonPrefix(path, walkedPath_);
  size_t depth = 0;  // components walked, the root counting as the first
  size_t start = 0;  // where the next component of the path begins
  if (!walked_.empty() && root == walkedRoot_) {
    depth = 1;
    while (!path.empty() && start <= path.size() && depth < walked_.size()) {
      size_t end = walked_[depth].end;
      // A component that ends where the two paths part is shared when this one ends there too.
      if (end > common || (end == common && end < path.size() && path[end] != '\\')) break;
      ++depth;
      start = end + 1;
    }
  } else {
    walkedRoot_ = root;
  }
  walked_.resize(depth);
  if (depth == 0) walked_.push_back({child(0, root), 0});
  uint32_t node = walked_.back().node;
  while (!path.empty() && start <= path.size()) {
    size_t end = std::min(path.find('\\', start), path.size());
    node = child(node, path.substr(start, end - start));
    walked_.push_back({node, end});
    start = end + 1;
  }
  walkedPath_.resize(common);
  walkedPath_.append(path.substr(common));
  if (nodes_[node].key == noKey) nodes_[node].key = key;
  return nodes_[node].key;
}

void RegistryKeyTree::removeAtOrBelow(std::string_view root, std::string_view path,
                                      const std::function<void(int32_t)>& removed) {
  uint32_t top = lookup(root, path);
  if (top == none) return;
  walked_.clear();
  uint32_t parent = nodes_[top].parent;
  std::vector<uint32_t> pending = {top};
  while (!pending.empty()) {
    uint32_t node = pending.back();
    pending.pop_back();
    if (nodes_[node].key != noKey) removed(nodes_[node].key);
    for (uint32_t c = nodes_[node].first; c != none; c = nodes_[c].next) pending.push_back(c);
    detach(node);
  }
  // Ancestors left with neither a key nor children go too, so that every node keeps a key at
  // it or below it.
  while (parent != 0 && nodes_[parent].key == noKey && nodes_[parent].first == none) {
    uint32_t above = nodes_[parent].parent;
    detach(parent);
    parent = above;
  }
}

void RegistryKeyTree::reserve(size_t nodes) {
  nodes_.reserve(nodes + 1);
  if (usedSlots_ == 0) {
    size_t size = 16;
    while (size < 2 * (nodes + 1)) size *= 2;
    slots_.assign(size, none);
  }
}

void RegistryKeyTree::renumber(const std::vector<int32_t>& renumbered) {
  for (Node& node : nodes_)
    if (node.key != noKey) node.key = renumbered[static_cast<size_t>(node.key)];
}
