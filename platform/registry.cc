// The registry stand-in over a registry export file: parsing, formatting, reading and the whole
// rewrite through a temporary file.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"

namespace {

const char* const headerVersion5 = "Windows Registry Editor Version 5.00";
const char* const headerVersion4 = "REGEDIT4";

// Key paths, root names and value names compare without regard to the case of ASCII letters.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerChar(a[i]) != lowerChar(b[i])) return false;
  return true;
}

bool startsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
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

// ---- Parsing

const struct {
  const char* alias;
  const char* name;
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

SharedString canonicalRoot(std::string_view written) {
  for (const auto& root : rootNames)
    if (sameText(written, root.alias)) return root.name;
  return SharedString(written).uppered();
}

SharedString rootName(RegistryRoot root) {
  return root == RegistryRoot::currentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string_view withoutTrailingBackslashes(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// Whether `path` is `key` or lies below it.
bool isAtOrBelow(std::string_view path, std::string_view key) {
  if (key.empty()) return true;
  return startsWithText(path, key) && (path.size() == key.size() || path[key.size()] == '\\');
}

int findKey(const RegistryDocument& document, std::string_view root, std::string_view path) {
  for (size_t i = 0; i < document.keys.size(); ++i)
    if (sameText(document.keys[i].root.view(), root) &&
        sameText(document.keys[i].path.view(), path))
      return static_cast<int>(i);
  return -1;
}

bool hasSubkeys(const RegistryDocument& document, std::string_view root, std::string_view path) {
  for (const RegistryKeyEntry& key : document.keys)
    if (sameText(key.root.view(), root) && key.path.length() > static_cast<int>(path.size()) &&
        isAtOrBelow(key.path.view(), path))
      return true;
  return false;
}

RegistryValue* findValue(std::vector<RegistryValue>& values, std::string_view name) {
  for (RegistryValue& value : values)
    if (sameText(value.name.view(), name)) return &value;
  return nullptr;
}

void putValue(std::vector<RegistryValue>& values, RegistryValue value) {
  if (RegistryValue* existing = findValue(values, value.name.view()))
    *existing = std::move(value);
  else
    values.push_back(std::move(value));
}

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

int hexDigitValue(char c) {
  if (isDigitChar(c)) return c - '0';
  c = lowerChar(c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// A hexadecimal number of 1 to 8 digits making up the whole of `s`.
bool readHexNumber(std::string_view s, uint32_t& number) {
  if (s.empty() || s.size() > 8) return false;
  number = 0;
  for (char c : s) {
    int digit = hexDigitValue(c);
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
    uint32_t byte;
    if (token.size() > 2 || !readHexNumber(token, byte)) return false;
    out += static_cast<char>(byte);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// Splits text into lines at LF, dropping one CR before each LF.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// The data part of a value line (after "="), continued over following lines while it ends in a
// backslash, as long hex data is written.
std::string joinContinued(const std::vector<std::string_view>& lines, size_t& index,
                          std::string_view data) {
  std::string joined(trimRight(data));
  while (!joined.empty() && joined.back() == '\\' && index + 1 < lines.size()) {
    joined.pop_back();
    joined += trimRight(trimLeft(lines[++index]));
  }
  if (!joined.empty() && joined.back() == '\\') joined.pop_back();
  return joined;
}

enum class ValueLine { set, remove, malformed };

// Parses one value line (index may advance over continuation lines).
ValueLine parseValueLine(const std::vector<std::string_view>& lines, size_t& index, bool version5,
                         RegistryValue& value) {
  std::string_view line = trimLeft(lines[index]);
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
    value.data = text + '\0';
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
  if (!readHexBytes(joinContinued(lines, index, kind.substr(1)), bytes))
    return ValueLine::malformed;
  value.type = type;
  // String kinds are saved as UTF-16LE by version 5 editors; the program reads them as text.
  value.data = version5 && isStringKind(type) ? utf16ToUtf8(bytes) : bytes;
  return ValueLine::set;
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

// ---- The file

bool registryFilePath(std::string& path) {
  SharedString value;
  if (!lookupEnvironment("ZOLV_REGISTRY", value) || value.empty()) return false;
  path = value.str();
  return true;
}

enum class Load { loaded, missing, failed };

Load loadDocument(const std::string& path, RegistryDocument& document) {
  File file;
  SystemResult opened = File::openHostRead(path, FileMode::binary, file);
  if (opened != SystemResult::ok)
    return opened == SystemResult::notFound ? Load::missing : Load::failed;
  std::string bytes;
  bool ok = file.readToEnd(bytes) == SystemResult::ok;
  if (!ok || !parseRegistryDocument(bytes, document)) return Load::failed;
  return Load::loaded;
}

// Writes the document to a temporary file beside `path` and renames it over `path`, so that
// the file is either the old one or the new one whole.
int writeDocument(const std::string& path, const RegistryDocument& document) {
  std::string target = path;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    target = resolved;  // write through a symbolic link rather than replacing it
    std::free(resolved);
  }
  struct stat info;
  mode_t mode;
  if (stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string bytes = formatRegistryDocument(document);
  std::string temporary = target + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return registryFailed;
  bool ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<size_t>(written);
  }
  ok = fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return registryFailed;
  }
  return registryOk;
}

// Loads the file, lets `change` alter it, and writes it back when the change succeeded. A
// missing file starts as an empty document when `create` is set.
int changeDocument(bool create, const std::function<int(RegistryDocument&)>& change) {
  std::string path;
  if (!registryFilePath(path)) return registryFailed;
  RegistryDocument document;
  Load load = loadDocument(path, document);
  if (load == Load::failed) return registryFailed;
  if (load == Load::missing && !create) return registryNotFound;
  int result = change(document);
  return result == registryOk ? writeDocument(path, document) : result;
}

}  // namespace

bool parseRegistryDocument(const std::string& bytes, RegistryDocument& document) {
  document = RegistryDocument();
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    document.utf16 = true;
    text = utf16ToUtf8(std::string_view(bytes).substr(2));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    document.utf8Bom = true;
    text = bytes.substr(3);
  } else {
    text = bytes;
  }

  std::vector<std::string_view> lines = splitLines(text);
  size_t index = 0;
  while (index < lines.size() && trimBoth(lines[index]).empty()) ++index;
  if (index == lines.size()) return false;
  std::string_view header = trimBoth(lines[index]);
  if (header == headerVersion5) {
    document.version5 = true;
  } else if (header == headerVersion4) {
    document.version5 = false;
  } else {
    return false;
  }

  int current = -1;  // the key the value lines belong to; -1 while they belong to none
  for (++index; index < lines.size(); ++index) {
    std::string_view line = trimLeft(lines[index]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      current = -1;
      size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view inner = line.substr(1, close - 1);
      bool remove = !inner.empty() && inner[0] == '-';
      if (remove) inner.remove_prefix(1);
      size_t slash = inner.find('\\');
      std::string_view root = inner.substr(0, slash);
      std::string_view path =
          slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
      path = withoutTrailingBackslashes(path);
      if (root.empty()) continue;
      SharedString rootText = canonicalRoot(root);
      if (remove) {
        std::erase_if(document.keys, [&](const RegistryKeyEntry& key) {
          return sameText(key.root.view(), rootText.view()) && isAtOrBelow(key.path.view(), path);
        });
        continue;
      }
      current = findKey(document, rootText.view(), path);
      if (current < 0) {
        document.keys.push_back({rootText, SharedString(path), {}});
        current = static_cast<int>(document.keys.size()) - 1;
      }
      continue;
    }
    if (current < 0 || (line[0] != '"' && line[0] != '@')) continue;
    RegistryValue value;
    std::vector<RegistryValue>& values = document.keys[static_cast<size_t>(current)].values;
    switch (parseValueLine(lines, index, document.version5, value)) {
      case ValueLine::set: putValue(values, std::move(value)); break;
      case ValueLine::remove:
        std::erase_if(values, [&](const RegistryValue& v) {
          return sameText(v.name.view(), value.name.view());
        });
        break;
      case ValueLine::malformed: break;
    }
  }
  return true;
}

std::string formatRegistryDocument(const RegistryDocument& document) {
  std::string text = document.version5 ? headerVersion5 : headerVersion4;
  text += "\r\n";
  for (const RegistryKeyEntry& key : document.keys) {
    text += "\r\n[" + key.root.str();
    if (!key.path.empty()) text += "\\" + key.path.str();
    text += "]\r\n";
    for (const RegistryValue& value : key.values)
      text += formatValue(value, document.version5) + "\r\n";
  }
  if (document.utf16) return "\xFF\xFE" + utf8ToUtf16(text);
  if (document.utf8Bom) return "\xEF\xBB\xBF" + text;
  return text;
}

void RegistryKey::close() {
  open_ = false;
  values_.clear();
}

int openRegistryKey(RegistryRoot root, const SharedString& path, RegistryKey& key) {
  key.close();
  std::string file;
  RegistryDocument document;
  if (!registryFilePath(file) || loadDocument(file, document) != Load::loaded)
    return registryNotFound;
  SharedString rootText = rootName(root);
  std::string_view wanted = withoutTrailingBackslashes(path.view());
  int found = findKey(document, rootText.view(), wanted);
  if (found < 0 && !wanted.empty() && !hasSubkeys(document, rootText.view(), wanted))
    return registryNotFound;
  if (found >= 0) key.values_ = std::move(document.keys[static_cast<size_t>(found)].values);
  key.open_ = true;
  return registryOk;
}

int queryRegistryValue(const RegistryKey& key, const SharedString& name, int* type, char* buffer,
                       int* size) {
  if (!key.open_ || !size) return registryNotFound;
  const RegistryValue* found = nullptr;
  for (const RegistryValue& value : key.values_)
    if (sameText(value.name.view(), name.view())) found = &value;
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

int setRegistryValue(RegistryRoot root, const SharedString& path, const SharedString& name,
                     int type, const char* data, int size) {
  if (size < 0 || (size > 0 && !data)) return registryFailed;
  return changeDocument(true, [&](RegistryDocument& document) {
    SharedString rootText = rootName(root);
    std::string_view keyPath = withoutTrailingBackslashes(path.view());
    int found = findKey(document, rootText.view(), keyPath);
    if (found < 0) {
      document.keys.push_back({rootText, SharedString(keyPath), {}});
      found = static_cast<int>(document.keys.size()) - 1;
    }
    RegistryValue value;
    value.name = name;
    value.type = type;
    value.data.assign(data ? data : "", static_cast<size_t>(size));
    putValue(document.keys[static_cast<size_t>(found)].values, std::move(value));
    return registryOk;
  });
}

int deleteRegistryKey(RegistryRoot root, const SharedString& path) {
  return changeDocument(false, [&](RegistryDocument& document) {
    SharedString rootText = rootName(root);
    std::string_view keyPath = withoutTrailingBackslashes(path.view());
    bool below = hasSubkeys(document, rootText.view(), keyPath);
    int found = findKey(document, rootText.view(), keyPath);
    if (below) return registryFailed;
    if (found < 0) return registryNotFound;
    document.keys.erase(document.keys.begin() + found);
    return registryOk;
  });
}

int deleteRegistryValue(RegistryRoot root, const SharedString& path, const SharedString& name) {
  return changeDocument(false, [&](RegistryDocument& document) {
    SharedString rootText = rootName(root);
    int found = findKey(document, rootText.view(), withoutTrailingBackslashes(path.view()));
    if (found < 0) return registryNotFound;
    std::vector<RegistryValue>& values = document.keys[static_cast<size_t>(found)].values;
    size_t removed = std::erase_if(
        values, [&](const RegistryValue& v) { return sameText(v.name.view(), name.view()); });
    return removed ? registryOk : registryNotFound;
  });
}

int expandEnvironmentReferences(const char* text, char* buffer, int size) {
  std::string out;
  const char* p = text ? text : "";
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* close = std::strchr(p + 1, '%');
    if (!close) {
      out += p;
      break;
    }
    std::string name(p + 1, close);
    SharedString value;
    if (!name.empty() && name.find('=') == std::string::npos && lookupEnvironment(name, value))
      out += value.str();
    else
      out.append(p, static_cast<size_t>(close + 1 - p));  // left as written
    p = close + 1;
  }
  if (out.size() + 1 > static_cast<size_t>(INT_MAX)) return 0;
  int needed = static_cast<int>(out.size() + 1);
  if (buffer && needed <= size) std::memcpy(buffer, out.c_str(), out.size() + 1);
  return needed;
}
