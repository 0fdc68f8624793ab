// A page's bytes plus pending insertions, written once with the insertions merged in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/shared_string.h"

// One pending insertion: `text` goes just before the page byte at the 1-based `position`
// (length + 1 is the end of the page).
struct Insertion {
  int32_t position = 0;
  std::string text;  // the buffer's own copy, without NUL bytes
};

// -1, 0 or 1 as the first insertion's position is lower than, equal to or higher than the
// second's.
int compareInsertPositions(const Insertion& first, const Insertion& second);

// A page text and the insertions to make when it is written. The page is never copied or
// shifted: insertions are recorded and merged by write. Move-only; owns its text.
struct InsertBuffer {
  std::unique_ptr<char[]> text;  // the page bytes, with a NUL byte at `length`
  std::unique_ptr<Insertion[]> insertions;
  int32_t length = 0;         // bytes of the page text
  int32_t count = 0;          // insertions used
  int32_t capacity = 0;       // insertion slots: 4 after init, doubled whenever full
  int32_t unsorted = 0;       // 1 once an insertion was added below the one added before it
  int64_t insertedBytes = 0;  // bytes of the insertions so far

  InsertBuffer() = default;

  // Takes over `bytes`, which must hold length + 1 bytes. A length of 0 means the text is
  // NUL-terminated and is counted up to its first NUL; otherwise bytes[length] is set to NUL.
  // Clears the insertions and makes room for 4.
  void init(std::unique_ptr<char[]> bytes, int32_t byteLength);
  // init with a copy of a NUL-free text (convenience for texts made by the program).
  void initCopy(const SharedString& page);

  // Records an insertion of a copy of `insertText` (up to its first NUL) before the byte at the
  // 1-based position. Throws PageTooLarge (checkPageSize) when the page written with its
  // insertions would pass the response budget.
  void add(const SharedString& insertText, int32_t position);

  // `spec` is a mode letter and a pattern, matched in lower case and then in upper case: one
  // insertion of `insertText` right after every occurrence ("b": right before it). The two
  // bytes after an occurrence never start the next one.
  void insertAtEachTag(const SharedString& spec, const SharedString& insertText);

  // `rules` is a list of blank-separated rules, each a mode letter and a literal pattern (empty:
  // the start of the page). The first rule whose pattern is found, in its own letters or else in
  // upper case, places one insertion: "b" just before the pattern, any other letter just after
  // the first ">" at or after it (a rule with no such ">" is passed over). Nothing when no rule
  // matches.
  void insertAtFirstTag(const SharedString& rules, const SharedString& insertText);

  // Writes the page with every insertion merged in position order (equal positions in the
  // order added). The tail after the last insertion goes up to its first NUL, in pieces of
  // 32000 bytes when it is that long. May reorder the insertion array.
  void write(Output& output);

 private:
  // The page text up to its first NUL byte: what the tag searches look at.
  std::string_view searchedText() const;
};
