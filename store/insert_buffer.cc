// InsertBuffer: recording insertions, finding their tags, and the merged write.
#include "store/insert_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/budget.h"

namespace {

constexpr int32_t initialCapacity = 4;
constexpr size_t tailPieceSize = 32000;

// 1-based position of the first occurrence of `pattern` in `page` at or after the 1-based
// `start`, or 0. An empty pattern is found at `start`.
int32_t findFrom(std::string_view page, std::string_view pattern, int64_t start) {
  // A start just past the end is accepted, so an empty pattern there answers length + 1. For
  // example, "c" in "abc" from 1: find gives index 2, so the answer is 3.
  if (start < 1 || uint64_t(start - 1) > page.size()) return 0;
  size_t at = page.find(pattern, size_t(start - 1));
  return at == std::string_view::npos ? 0 : int32_t(at + 1);
}

}  // namespace

int compareInsertPositions(const Insertion& first, const Insertion& second) {
  if (first.position < second.position) return -1;
  return first.position > second.position ? 1 : 0;
}

// The page starts the buffer afresh: any earlier insertions are dropped, and the sizes below are
// reset.
void InsertBuffer::init(std::unique_ptr<char[]> bytes, int32_t byteLength) {
  text = std::move(bytes);
  if (!text) {
    // No memory was handed over: hold an empty page so that the NUL invariant stands.
    text = std::make_unique<char[]>(1);
    byteLength = 0;
  }
  // Negative lengths are also counted by strlen.
  if (byteLength <= 0) {
    length = int32_t(std::strlen(text.get()));
  } else {
    length = byteLength;
    text[size_t(length)] = '\0';
  }
  insertions = std::make_unique<Insertion[]>(initialCapacity);
  capacity = initialCapacity;
  count = 0;
  unsorted = 0;
  insertedBytes = 0;
}

void InsertBuffer::initCopy(const SharedString& page) {
  auto bytes = std::make_unique<char[]>(size_t(page.length()) + 1);
  std::memcpy(bytes.get(), page.data(), size_t(page.length()));
  init(std::move(bytes), page.length());
}

void InsertBuffer::add(const SharedString& insertText, int32_t position) {
  size_t textLength = std::strlen(insertText.c_str());
  // The budget is checked before anything changes, so a throw leaves the buffer as it was.
  checkPageSize(uint64_t(std::max(length, 0)) + uint64_t(insertedBytes) + textLength);
  if (count == capacity) {
    int32_t grown = capacity > 0 ? capacity * 2 : initialCapacity;
    auto larger = std::make_unique<Insertion[]>(size_t(grown));
    // Insertions are moved, not copied, into the doubled array: 4, 8, 16 and so on.
    for (int32_t i = 0; i < count; ++i) larger[size_t(i)] = std::move(insertions[size_t(i)]);
    insertions = std::move(larger);
    capacity = grown;
  }
  Insertion& slot = insertions[size_t(count)];
  slot.position = position;
  slot.text.assign(insertText.c_str(), textLength);  // up to the first NUL
  insertedBytes += int64_t(textLength);
  // Equal positions keep unsorted at 0. The stable sort in write keeps them in the order added.
  if (count > 0 && insertions[size_t(count - 1)].position > position) unsorted = 1;
  ++count;
}

std::string_view InsertBuffer::searchedText() const {
  if (!text) return std::string_view();
  return std::string_view(text.get(), std::strlen(text.get()));
}

void InsertBuffer::insertAtEachTag(const SharedString& spec, const SharedString& insertText) {
  SharedString lowered = spec.lowered();
  if (lowered.empty()) return;
  // With 1-based at, the first character is the mode letter and tail(2) is the pattern.
  bool before = lowered.at(1) == 'b';
  SharedString pattern = lowered.tail(2);
  int64_t length = pattern.length();
  std::string_view page = searchedText();

  // The lower-case pass, then the upper-case pass from the start of the page again.
  for (const SharedString& form : {pattern, pattern.uppered()}) {
    // The page searched never changes while insertions are added. Each pass finds occurrences in
    // rising order. For "<p>" (length 3) at 5, the insertion goes at 8 (or 5 with "b"), and the
    // next search starts at 10.
    for (int32_t p = findFrom(page, form.view(), 1); p != 0;
         p = findFrom(page, form.view(), p + length + 2))
      add(insertText, before ? p : int32_t(p + length));
  }
}

void InsertBuffer::insertAtFirstTag(const SharedString& rules, const SharedString& insertText) {
  std::string_view page = searchedText();
  int ruleCount = rules.wordCount();
  for (int n = 1; n <= ruleCount; ++n) {
    SharedString rule = rules.word(n);
    char mode = rule.at(1);
    SharedString pattern = rule.tail(2);
    // An empty pattern is found at 1, the start of the page.
    int32_t at = findFrom(page, pattern.view(), 1);
    if (at == 0) at = findFrom(page, pattern.uppered().view(), 1);
    if (at == 0) continue;
    if (mode == 'b') {
      add(insertText, at);
      return;
    }
    // The search starts at the match itself, so a ">" inside the pattern counts.
    int32_t close = findFrom(page, ">", at);
    if (close != 0) {
      add(insertText, close + 1);
      return;
    }
  }
}

void InsertBuffer::write(Output& output) {
  // Sorting is skipped when every add came in rising order.
  if (unsorted)
    std::stable_sort(
        insertions.get(), insertions.get() + count,
        [](const Insertion& a, const Insertion& b) { return compareInsertPositions(a, b) < 0; });
  const char* page = text ? text.get() : "";
  size_t pageLength = text ? size_t(length) : 0;

  size_t done = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Insertion& insertion = insertions[size_t(i)];
    // Positions outside the page are held to its ends; they never move backwards.
    size_t upTo = size_t(std::clamp<int64_t>(insertion.position, 1, int64_t(pageLength) + 1)) - 1;
    upTo = std::max(upTo, done);
    output.write(page + done, upTo - done);
    output.write(insertion.text.data(), insertion.text.size());
    done = upTo;
  }

  const char* rest = page + done;
  // Bytes before the last insertion are written by length, NULs included. The tail stops at its
  // first NUL.
  size_t restLength = size_t(std::find(rest, page + pageLength, '\0') - rest);
  if (restLength < tailPieceSize) {
    output.write(rest, restLength);
    return;
  }
  size_t piece = 0;
  // For a tail of 70000 bytes, this writes two pieces of 32000 and then 6000. For a tail of
  // exactly 64000, the final write is empty.
  for (; piece + tailPieceSize <= restLength; piece += tailPieceSize)
    output.write(rest + piece, tailPieceSize);
  output.write(rest + piece, restLength - piece);
}
