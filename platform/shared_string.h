// The byte-string value type of every text of the program, with 1-based positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A value type holding any bytes. Positions count from 1; 0 means "not found", and a start of 0
// counts as 1. Words are runs of bytes other than blank, TAB, LF, VT, FF and CR. Case changes
// touch the ASCII letters only.
class SharedString {
 public:
  SharedString() = default;
  SharedString(const char* text) : bytes_(text ? text : "") {}  // NOLINT: implicit by design
  SharedString(const char* data, size_t length) : bytes_(data, length) {}
  SharedString(std::string text) : bytes_(std::move(text)) {}  // NOLINT
  SharedString(std::string_view text) : bytes_(text) {}        // NOLINT

  int length() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  const char* c_str() const { return bytes_.c_str(); }
  const char* data() const { return bytes_.data(); }
  const std::string& str() const { return bytes_; }
  std::string& raw() { return bytes_; }
  std::string_view view() const { return bytes_; }

  // The byte at a 1-based position, or a blank past the end (or at position 0 or less).
  char at(int position) const {
    if (position < 1 || static_cast<size_t>(position) > bytes_.size()) return ' ';
    return bytes_[static_cast<size_t>(position - 1)];
  }
  // A reference to the byte at a 1-based position; indexing past the end first extends the
  // string with blanks.
  char& operator[](int position);
  // The last byte, or NUL for an empty string.
  char last() const { return bytes_.empty() ? '\0' : bytes_.back(); }

  // Exactly `count` bytes from `start`, filled out with blanks past the end.
  SharedString substr(int start, int count) const;
  // The bytes from `start` to the end; empty when `start` lies past the end.
  SharedString tail(int start) const;
  // The first `count` bytes (the whole string when shorter).
  SharedString head(int count) const;

  // Position of the first occurrence of `pattern` at or after `start`, or 0.
  int find(std::string_view pattern, int start = 1) const;
  int find(char c, int start = 1) const { return find(std::string_view(&c, 1), start); }
  // Position of the last occurrence of `pattern`, or 0.
  int findLast(std::string_view pattern) const;
  int findLast(char c) const { return findLast(std::string_view(&c, 1)); }
  bool contains(std::string_view pattern) const { return find(pattern) != 0; }
  bool contains(char c) const { return find(c) != 0; }
  bool startsWith(std::string_view prefix) const { return view().starts_with(prefix); }
  bool endsWith(std::string_view suffix) const { return view().ends_with(suffix); }
  // Number of non-overlapping occurrences of `pattern`.
  int count(std::string_view pattern) const;
  int count(char c) const { return count(std::string_view(&c, 1)); }

  // Replaces up to `maxCount` (all when negative) non-overlapping occurrences of `from`, all found
  // before any is replaced. Answers the number replaced.
  int replace(std::string_view from, std::string_view to, int maxCount = -1);
  // Replaces `count` bytes at the 1-based `start` by `text` (extends with blanks when needed).
  void replaceAt(int start, int count, std::string_view text);
  // Inserts `text` before the 1-based position (length + 1 appends).
  void insertAt(int position, std::string_view text);
  // Turns every byte `from` into `to`.
  void translate(char from, char to);

  // Words: 1-based; an absent word is empty. wordPosition answers 0 for an absent word.
  int wordCount() const;
  SharedString word(int n) const;
  int wordPosition(int n) const;

  SharedString& lower();
  SharedString& upper();
  SharedString lowered() const { return SharedString(*this).lower(); }
  SharedString uppered() const { return SharedString(*this).upper(); }
  // Strips white space at both ends, in place.
  SharedString& trim();
  SharedString trimmed() const { return SharedString(*this).trim(); }

  // Whole-string wildcard match, '*' any run, '?' any one byte, case-sensitive.
  bool matches(std::string_view pattern) const;

  // Two hexadecimal digits to their byte; answers -1 when either is not a hex digit.
  static int hexPair(char high, char low);

  SharedString& operator+=(const SharedString& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  SharedString& operator+=(const char* text) {
    bytes_ += text;
    return *this;
  }
  SharedString& operator+=(char c) {
    bytes_ += c;
    return *this;
  }
  // The left operand is taken by value and returned by name, so that a chain of + moves one
  // string along instead of copying it at every step.
  friend SharedString operator+(SharedString a, const SharedString& b) {
    a += b;
    return a;
  }
  friend SharedString operator+(SharedString a, const char* b) {
    a += b;
    return a;
  }
  friend SharedString operator+(const char* a, const SharedString& b) {
    SharedString sum(a);
    sum += b;
    return sum;
  }
  friend bool operator==(const SharedString& a, const SharedString& b) {
    return a.bytes_ == b.bytes_;
  }
  friend bool operator==(const SharedString& a, const char* b) { return a.bytes_ == b; }
  friend auto operator<=>(const SharedString& a, const SharedString& b) {
    return a.bytes_ <=> b.bytes_;
  }

 private:
  std::string bytes_;
};

// The character classes of the "C" locale.
inline bool isSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
inline bool isHexChar(char c) {
  return isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The text `times` times over; empty for 0 or less.
SharedString repeated(std::string_view text, int times);

// The leading decimal number of the text, read as the C library's atol reads it: white space, an
// optional sign, then digits up to the first other byte; 0 without digits. The magnitude is held
// at 2^62, so that no text overflows.
int64_t leadingDecimal(const SharedString& text);
// leadingDecimal held at the bounds of a 32-bit signed number.
int32_t leadingDecimal32(const SharedString& text);

// A copy with 'A'-'Z' turned into 'a'-'z'; every other byte unchanged.
SharedString lowerCopy(const SharedString& text);
// The text without white space (blank, TAB, LF, VT, FF, CR) at either end.
std::string_view trimmedView(std::string_view text);

// A growable array of strings: 16 entries at first, twice as many whenever full, so that a
// listing of many thousand names is not copied again for every 16 of them.
class StringVector {
 public:
  StringVector() { items_.reserve(16); }
  void add(SharedString item) {
    if (items_.size() == items_.capacity()) items_.reserve(items_.capacity() * 2);
    items_.push_back(std::move(item));
  }
  int size() const { return static_cast<int>(items_.size()); }
  int capacity() const { return static_cast<int>(items_.capacity()); }
  const SharedString& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  SharedString& operator[](int i) { return items_[static_cast<size_t>(i)]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<SharedString> items_;
};
