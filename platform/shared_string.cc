// The byte-string value type: positions, searches, words, case and wildcard matching.
#include "platform/shared_string.h"

#include <algorithm>
#include <cstring>

#include "platform/budget.h"

namespace {

// Turns a 1-based position into a 0-based offset, and clamps 0 and negative positions to offset 0,
// so positions 0, 1 and -5 all address the first byte.
size_t index(int position) { return position <= 1 ? 0 : static_cast<size_t>(position - 1); }

}  // namespace

char& SharedString::operator[](int position) {
  size_t i = index(position);
  // Writing past the end grows the string first: for "abc", position 6 gives offset 5, so the
  // string is resized to 6 bytes with blanks at offsets 3 to 5 before the reference is taken.
  if (i >= bytes_.size()) bytes_.resize(i + 1, ' ');
  return bytes_[i];
}

SharedString SharedString::substr(int start, int count) const {
  if (count <= 0) return SharedString();
  size_t from = index(start);
  std::string out;
  // When start lies past the end, out stays empty and the resize below fills all count bytes with
  // blanks; "abc".substr(2, 5) takes "bc" and pads it to "bc   ".
  if (from < bytes_.size()) out = bytes_.substr(from, static_cast<size_t>(count));
  out.resize(static_cast<size_t>(count), ' ');
  return SharedString(std::move(out));
}

SharedString SharedString::tail(int start) const {
  size_t from = index(start);
  if (from >= bytes_.size()) return SharedString();
  return SharedString(bytes_.substr(from));
}

SharedString SharedString::head(int count) const {
  if (count <= 0) return SharedString();
  return SharedString(bytes_.substr(0, static_cast<size_t>(count)));
}

int SharedString::find(std::string_view pattern, int start) const {
  size_t from = index(start);
  // A start just past the last byte still searches there, where only an empty pattern can match;
  // any later start answers 0 without searching.
  if (from > bytes_.size()) return 0;
  size_t at = bytes_.find(pattern, from);
  return at == std::string::npos ? 0 : static_cast<int>(at + 1);
}

int SharedString::findLast(std::string_view pattern) const {
  size_t at = bytes_.rfind(pattern);
  return at == std::string::npos ? 0 : static_cast<int>(at + 1);
}

int SharedString::count(std::string_view pattern) const {
  if (pattern.empty()) return 0;
  int n = 0;
  // Each search resumes after the whole match, so overlapping occurrences count once: "aaaa" holds
  // "aa" twice, not three times.
  for (size_t at = bytes_.find(pattern); at != std::string::npos;
       at = bytes_.find(pattern, at + pattern.size()))
    ++n;
  return n;
}

int SharedString::replace(std::string_view from, std::string_view to, int maxCount) {
  if (from.empty() || maxCount == 0) return 0;
  std::string out;
  int n = 0;
  size_t done = 0;
  // Only a replacement longer than what it replaces can make the text grow, so the size check runs
  // only then.
  const bool grows = to.size() > from.size();
  for (size_t at = bytes_.find(from); at != std::string::npos && (maxCount < 0 || n < maxCount);
       at = bytes_.find(from, at + from.size())) {
    out.append(bytes_, done, at - done);
    out.append(to);
    done = at + from.size();
    ++n;
    // The text the replacement makes is at least what is made so far and the rest as it is.
    if (grows) checkPageSize(uint64_t(out.size()) + (bytes_.size() - done));
  }
  // With no match the bytes are left as they are, and out is dropped.
  if (n == 0) return 0;
  out.append(bytes_, done, std::string::npos);
  bytes_ = std::move(out);
  return n;
}

void SharedString::replaceAt(int start, int count, std::string_view text) {
  size_t from = index(start);
  // kept is the length once the string is padded out to start, and removed caps count at the bytes
  // that really lie there: "abc".replaceAt(2, 10, "xyz") removes 2 bytes and checks 3 - 2 + 3 = 4,
  // the length of "axyz".
  size_t kept = std::max(from, bytes_.size());
  size_t removed = std::min(static_cast<size_t>(std::max(count, 0)), kept - from);
  if (text.size() > removed) checkPageSize(uint64_t(kept) - removed + text.size());
  if (from > bytes_.size()) bytes_.resize(from, ' ');
  // std::string::replace removes no more than what is left after from, so a count past the end
  // only removes up to the end.
  bytes_.replace(from, static_cast<size_t>(std::max(count, 0)), text);
}

void SharedString::insertAt(int position, std::string_view text) { replaceAt(position, 0, text); }

void SharedString::translate(char from, char to) {
  std::replace(bytes_.begin(), bytes_.end(), from, to);
}

// A word is counted at its first byte, where a non-space follows white space or the start: "  a bc
// " holds 2.
int SharedString::wordCount() const {
  int n = 0;
  bool inWord = false;
  for (char c : bytes_) {
    if (isSpaceChar(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++n;
    }
  }
  return n;
}

int SharedString::wordPosition(int n) const {
  if (n < 1) return 0;
  int seen = 0;
  bool inWord = false;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (isSpaceChar(bytes_[i])) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      if (++seen == n) return static_cast<int>(i + 1);
    }
  }
  return 0;
}

SharedString SharedString::word(int n) const {
  int start = wordPosition(n);
  if (start == 0) return SharedString();
  // The word runs from its first byte, at offset start - 1, up to the next white space or the end
  // of the string.
  size_t end = static_cast<size_t>(start - 1);
  while (end < bytes_.size() && !isSpaceChar(bytes_[end])) ++end;
  return SharedString(bytes_.substr(static_cast<size_t>(start - 1), end - (start - 1)));
}

SharedString& SharedString::lower() {
  for (char& c : bytes_) c = lowerChar(c);
  return *this;
}

SharedString& SharedString::upper() {
  for (char& c : bytes_) c = upperChar(c);
  return *this;
}

// The eight-blank step only shortens the scan from the end, and the byte loop after it still
// removes any remaining white space, so the result is the same as a plain trim.
std::string_view trimmedView(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpaceChar(text[begin])) ++begin;
  // Fixed-width record fields end in long runs of blanks: pass over eight at a time.
  static constexpr char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (end - begin >= 8 && std::memcmp(text.data() + end - 8, blanks, 8) == 0) end -= 8;
  while (end > begin && isSpaceChar(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

SharedString& SharedString::trim() {
  std::string_view kept = trimmedView(bytes_);
  // kept points into bytes_, so its offset is the number of leading white-space bytes. The tail is
  // erased first because erasing the head first would shift begin + kept.size() past the end of
  // the string.
  size_t begin = static_cast<size_t>(kept.data() - bytes_.data());
  bytes_.erase(begin + kept.size());
  bytes_.erase(0, begin);
  return *this;
}

// On a mismatch after a '*', the star takes one more byte of text and matching resumes after it:
// for "abcbd" against "a*bd", the first b fails at c, the star then takes "b" and "bc", and the
// second b matches.
bool SharedString::matches(std::string_view pattern) const {
  // Iterative match with one backtrack point for the last '*'.
  size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (t < bytes_.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == bytes_[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Any pattern left over may only be stars, which match nothing, so "ab" matches "ab**" but not
  // "ab?".
  return p == pattern.size();
}

// Digits a to f are accepted in either case: ('4', 'F') gives 4 * 16 + 15 = 79.
int SharedString::hexPair(char high, char low) {
  auto value = [](char c) {
    if (isDigitChar(c)) return c - '0';
    c = lowerChar(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
  };
  int h = value(high), l = value(low);
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

SharedString repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return SharedString(std::move(out));
}

int64_t leadingDecimal(const SharedString& text) {
  constexpr int64_t bound = int64_t(1) << 62;
  std::string_view bytes = text.view();
  size_t i = 0;
  while (i < bytes.size() && isSpaceChar(bytes[i])) ++i;
  bool negative = false;
  if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  int64_t value = 0;
  for (; i < bytes.size() && isDigitChar(bytes[i]); ++i) {
    int digit = bytes[i] - '0';
    // A value above (bound - digit) / 10 would pass 2^62 once the digit is added, so it is pinned
    // at bound; every later digit sees the same test again, so the value stays at bound.
    value = value > (bound - digit) / 10 ? bound : value * 10 + digit;
  }
  return negative ? -value : value;
}

int32_t leadingDecimal32(const SharedString& text) {
  // The clamp comes after the 64-bit read, so "99999999999" gives INT32_MAX instead of a wrapped
  // number.
  return static_cast<int32_t>(std::clamp<int64_t>(leadingDecimal(text), INT32_MIN, INT32_MAX));
}

SharedString lowerCopy(const SharedString& text) { return text.lowered(); }
