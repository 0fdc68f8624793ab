// The registry export-file format: decoding the bytes of a file into a document and encoding a
// document into bytes, with the UTF-16LE and UTF-8 conversions it needs.
#include "platform/registry_format.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <memory_resource>
#include <unordered_map>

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

// The first part of a key path that is not empty (itself empty when the path begins with a
// backslash).
std::string_view firstPart(std::string_view path) { return path.substr(0, path.find('\\')); }

// Whether a key path begins with the whole parts of another.
bool leadsWith(std::string_view path, std::string_view parts) {
  return path.starts_with(parts) && (path.size() == parts.size() || path[parts.size()] == '\\');
}

// The length of the longest run of whole parts that two key paths begin with, which the
// callers know to share their first part.
size_t sharedParts(std::string_view a, std::string_view b) {
  size_t same =
      static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  if ((same == a.size() || a[same] == '\\') && (same == b.size() || b[same] == '\\')) return same;
  size_t last = same == 0 ? std::string_view::npos : a.rfind('\\', same - 1);
  return last == std::string_view::npos ? 0 : last;
}

// What follows the first `length` bytes of a key path and the backslash after them.
std::string_view belowParts(std::string_view path, size_t length) {
  return length < path.size() ? path.substr(length + 1) : std::string_view();
}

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

// The canonical name of a known root as written, which a short form such as HKCU stands for
// too; empty for any other root.
std::string_view knownRoot(std::string_view written) {
  for (const auto& root : rootNames)
    if (sameRegistryName(written, root.alias)) return root.name;
  return {};
}

// The key and value lines after the header, applied to a document one at a time. Keys are
// found by their paths in lower case, one map for each root: views into one text that holds
// them all, so that a key line makes no string of its own for its name. A key deletion is only
// noted with the number of its key line: a key stands when no deletion of its path or of a path
// above it came after the line that made it. So a deletion never walks what lies below it, and the
// keys that stand are picked out once, at the end.
class DocumentParser {
 public:
  DocumentParser(RegistryDocument& document, std::string_view text, size_t expectedKeys)
      : document_(document), expectedKeys_(expectedKeys) {
    // Every path lowered is a part of the text, so the paths never need more room than the
    // text: the views into them stay valid.
    lowered_.reserve(text.size());
    document_.keys.reserve(expectedKeys);
    keys_.reserve(expectedKeys);
  }

  // A line of the text, without its leading blanks, that begins with "[".
  void keyLine(std::string_view line);
  void valueLine(std::string_view line, LineCursor& lines);
  // Drops what was deleted, keeping the order of the lines that made the keys.
  void finish();

 private:
  static constexpr size_t noKey = SIZE_MAX;
  // A type no value line produces: the place of a deleted value.
  static constexpr int deletedValue = -1;
  // A deleted path, or the path where two deleted paths part: a place of a tree of the
  // deleted paths by their parts, which keeps no place for the parts between two places.
  struct Place {
    std::string_view parts;  // the parts below the place above, a view into lowered_
    size_t deleted = 0;      // the number of the last line that deleted the path (0: none)
  };
  // A place and the first part of a place below it, with its hash, which the table then need
  // not work out again as it grows or looks through a bucket.
  struct Step {
    Step(size_t from, std::string_view part)
        : from(from),
          part(part),
          hash(std::hash<std::string_view>()(part) ^ (from * 0x9E3779B97F4A7C15u)) {}
    bool operator==(const Step& other) const {
      return hash == other.hash && from == other.from && part == other.part;
    }
    size_t from;
    std::string_view part;
    size_t hash;
  };
  struct StepHash {
    size_t operator()(const Step& step) const noexcept { return step.hash; }
  };
  // The keys under one root by their lowered paths, and the tree of the paths that lines
  // deleted, which judges a key's standing in time proportional to the length of its path.
  struct Root {
    explicit Root(std::pmr::memory_resource* memory) : paths(memory), steps(memory) {}
    std::string_view name;  // canonical: the key that finds it in roots_
    std::pmr::unordered_map<std::string_view, size_t> paths;  // to the last key made there
    // Empty until a line deletes a path; then places[0] is the root itself.
    std::vector<Place> places;
    std::pmr::unordered_map<Step, size_t, StepHash> steps;  // to the place below
  };
  // What the parse knows of the document's key of the same place.
  struct Key {
    size_t made = 0;  // the number of the key line that made it; 0 once made anew after it
    // The key's value names in lower case, to their place in its values; made with the key's
    // first value.
    std::unique_ptr<std::unordered_map<std::string, size_t>> slots;
  };
  Root& rootNamed(std::string_view written);
  // Whether the key made by that line under the root at that lowered path is not deleted.
  bool stands(const Root& root, std::string_view path, size_t made) const;
  // Notes that the current key line deletes the lowered path under the root, a view into
  // lowered_.
  void noteDeletion(Root& root, std::string_view path);

  RegistryDocument& document_;
  std::string lowered_;  // the key lines' paths, one after the other, in lower case
  size_t expectedKeys_;
  // The maps' nodes, next to each other and released at once with the parse.
  std::pmr::monotonic_buffer_resource memory_;
  std::unordered_map<std::string, Root> roots_;  // by canonical name
  std::string_view lastWritten_;                 // the root of the last key line as written
  Root* lastRoot_ = nullptr;                     // and the root it named
  std::vector<Key> keys_;
  bool valuesDeleted_ = false;
  size_t keyLines_ = 0;
  size_t current_ = noKey;  // the key the value lines belong to
};

DocumentParser::Root& DocumentParser::rootNamed(std::string_view written) {
  // Key lines mostly write the root of the line before them as it wrote it.
  if (lastRoot_ && written == lastWritten_) return *lastRoot_;
  lastWritten_ = written;
  // A known root goes by its own name, any other by its name in upper case.
  std::string_view known = knownRoot(written);
  std::string name = known.empty() ? SharedString(written).uppered().str() : std::string(known);
  auto [found, added] = roots_.try_emplace(std::move(name), &memory_);
  if (added) {
    found->second.name = found->first;
    // Files mostly keep their keys under one root.
    if (roots_.size() == 1) found->second.paths.reserve(expectedKeys_);
  }
  lastRoot_ = &found->second;
  return found->second;
}

bool DocumentParser::stands(const Root& root, std::string_view path, size_t made) const {
  if (made == 0) return false;
  if (root.places.empty()) return true;
  // The root itself, then each place on the way down to the key's path.
  size_t place = 0;
  for (std::string_view rest = path;; rest = belowParts(rest, root.places[place].parts.size())) {
    if (root.places[place].deleted > made) return false;
    if (rest.empty()) return true;
    auto found = root.steps.find({place, firstPart(rest)});
    if (found == root.steps.end()) return true;
    if (!leadsWith(rest, root.places[found->second].parts)) return true;  // between places
    place = found->second;
  }
}

void DocumentParser::noteDeletion(Root& root, std::string_view path) {
  std::vector<Place>& places = root.places;
  if (places.empty()) places.emplace_back();
  size_t place = 0;
  for (std::string_view rest = path; !rest.empty();) {
    Step step{place, firstPart(rest)};
    auto found = root.steps.find(step);
    if (found == root.steps.end()) {
      root.steps.emplace(step, places.size());
      place = places.size();
      places.push_back({rest});
      break;
    }
    size_t next = found->second;
    size_t shared = sharedParts(places[next].parts, rest);
    if (shared < places[next].parts.size()) {
      // The paths part below a place that is not yet one: it becomes one, above `next`.
      size_t middle = places.size();
      found->second = middle;
      places.push_back({places[next].parts.substr(0, shared)});
      places[next].parts = belowParts(places[next].parts, shared);
      root.steps.emplace(Step{middle, firstPart(places[next].parts)}, next);
      next = middle;
    }
    place = next;
    rest = belowParts(rest, shared);
  }
  places[place].deleted = keyLines_;
}

void DocumentParser::keyLine(std::string_view line) {
  current_ = noKey;
  ++keyLines_;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return;
  std::string_view inner = line.substr(1, close - 1);
  bool remove = !inner.empty() && inner[0] == '-';
  if (remove) inner.remove_prefix(1);
  size_t rootEnd = std::min(inner.find('\\'), inner.size());
  if (rootEnd == 0) return;
  Root& root = rootNamed(inner.substr(0, rootEnd));
  std::string_view path =
      registryKeyPath(rootEnd < inner.size() ? inner.substr(rootEnd + 1) : std::string_view());
  size_t start = lowered_.size();
  lowered_.append(path);
  std::transform(lowered_.begin() + static_cast<std::ptrdiff_t>(start), lowered_.end(),
                 lowered_.begin() + static_cast<std::ptrdiff_t>(start), lowerChar);
  std::string_view lowered = std::string_view(lowered_).substr(start);
  if (remove) {
    noteDeletion(root, lowered);
    return;
  }
  size_t& key = root.paths.try_emplace(lowered, noKey).first->second;
  if (key != noKey) {
    if (stands(root, lowered, keys_[key].made)) {
      current_ = key;
      return;
    }
    keys_[key].made = 0;
  }
  key = keys_.size();
  current_ = keys_.size();
  keys_.emplace_back().made = keyLines_;
  document_.keys.emplace_back(root.name, path);
}

void DocumentParser::valueLine(std::string_view line, LineCursor& lines) {
  if (current_ == noKey) return;
  RegistryValue value;
  ValueLine kind = parseValueLine(line, lines, document_.version5, value);
  if (kind == ValueLine::malformed) return;
  // A value of a name the key has already takes that one's place; a deletion only finds it.
  Key& key = keys_[current_];
  std::vector<RegistryValue>& values = document_.keys[current_].values;
  if (!key.slots) key.slots = std::make_unique<std::unordered_map<std::string, size_t>>();
  std::string name = value.name.str();
  std::transform(name.begin(), name.end(), name.begin(), lowerChar);
  auto [found, added] = key.slots->try_emplace(std::move(name), values.size());
  if (kind == ValueLine::remove) {
    if (!added) {
      values[found->second] = RegistryValue();
      values[found->second].type = deletedValue;
      valuesDeleted_ = true;
    }
    key.slots->erase(found);
  } else if (!added) {
    values[found->second] = std::move(value);
  } else {
    values.push_back(std::move(value));
  }
}

void DocumentParser::finish() {
  std::vector<RegistryKeyEntry>& entries = document_.keys;
  if (valuesDeleted_)
    for (RegistryKeyEntry& entry : entries)
      std::erase_if(entry.values, [](const RegistryValue& v) { return v.type == deletedValue; });
  if (std::all_of(roots_.begin(), roots_.end(),
                  [](const auto& root) { return root.second.places.empty(); }))
    return;  // then no key was made anew either
  size_t kept = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Root& root = roots_.at(std::string(entries[k].root()));  // a canonical name
    std::string path(entries[k].path());
    std::transform(path.begin(), path.end(), path.begin(), lowerChar);
    if (!stands(root, path, keys_[k].made)) continue;
    if (kept != k) entries[kept] = std::move(entries[k]);
    ++kept;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
}

}  // namespace

bool sameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names mostly come in the same case: the byte comparison settles them at once.
  return a == b || std::equal(a.begin(), a.end(), b.begin(),
                              [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

std::string_view registryKeyPath(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

RegistryKeyPlace findRegistryKey(const RegistryDocument& document, std::string_view root,
                                 std::string_view path) {
  RegistryKeyPlace place;
  path = registryKeyPath(path);
  for (size_t k = 0; k < document.keys.size(); ++k) {
    const RegistryKeyEntry& key = document.keys[k];
    std::string_view keyPath = key.path();
    // The paths first: most keys differ from the one wanted in their length already.
    if (sameRegistryName(keyPath, path)) {
      if (sameRegistryName(key.root(), root)) place.key = static_cast<int32_t>(k);
    } else if (path.empty() ? !keyPath.empty()
                            : keyPath.size() > path.size() && keyPath[path.size()] == '\\' &&
                                  sameRegistryName(keyPath.substr(0, path.size()), path)) {
      if (sameRegistryName(key.root(), root)) place.subkeys = true;
    }
  }
  return place;
}

bool parseRegistryDocument(std::string_view bytes, RegistryDocument& document) {
  document = RegistryDocument();
  std::string decoded;
  std::string_view text = bytes;
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
      static_cast<unsigned char>(text[1]) == 0xFE) {
    document.utf16 = true;
    decoded = utf16ToUtf8(text.substr(2));
    text = decoded;
  } else if (text.starts_with("\xEF\xBB\xBF")) {
    document.utf8Bom = true;
    text.remove_prefix(3);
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
  DocumentParser parser(document, text, keyLines);
  while (lines.next(line)) {
    line = trimLeft(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[')
      parser.keyLine(line);
    else if (line[0] == '"' || line[0] == '@')
      parser.valueLine(line, lines);
  }
  parser.finish();
  return true;
}

std::string formatRegistryDocument(const RegistryDocument& document) {
  std::string text = document.version5 ? headerVersion5 : headerVersion4;
  text += "\r\n";
  for (const RegistryKeyEntry& key : document.keys) {
    text += "\r\n[";
    text += key.name;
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
