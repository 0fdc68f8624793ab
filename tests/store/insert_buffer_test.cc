// InsertBuffer: insertion order, the tag rules, and the pieces of the merged write.
#include "store/insert_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A fresh buffer that holds a copy of the page and no insertions.
InsertBuffer bufferOf(const std::string& page) {
  InsertBuffer buffer;
  buffer.initCopy(SharedString(page));
  return buffer;
}

// When sizes is given, the output also records the length of each piece written, which the piece
// test compares.
std::string written(InsertBuffer& buffer, std::vector<size_t>* sizes = nullptr) {
  std::string out;
  Output output(&out, sizes);
  buffer.write(output);
  return out;
}

// With a length of 5 only five bytes count, and the sixth is overwritten with a NUL; a length of 0
// means the text runs to its first NUL, here after one byte. The insertion array starts with room
// for 4.
TEST(InsertBuffer, InitTakesLengthOrCountsToTheFirstNul) {
  auto bytes = std::make_unique<char[]>(6);
  std::memcpy(bytes.get(), "abcdeX", 6);
  InsertBuffer sized;
  sized.init(std::move(bytes), 5);
  EXPECT_EQ(sized.length, 5);
  EXPECT_EQ(sized.text[5], '\0');
  EXPECT_EQ(sized.capacity, 4);
  EXPECT_EQ(sized.count, 0);

  auto digit = std::make_unique<char[]>(4);
  std::memcpy(digit.get(), "4\0z", 4);
  InsertBuffer counted;
  counted.init(std::move(digit), 0);
  EXPECT_EQ(counted.length, 1);
  EXPECT_EQ(written(counted), "4");
}

// Positions count from 1: position 50 goes in before the 50th byte, after 49 of them. Equal
// positions keep the order they were added in; unsorted is set once an insertion comes before one
// added earlier.
TEST(InsertBuffer, WritesInsertionsInPositionOrderKeepingEqualOnesInAddedOrder) {
  std::string page(60, '.');
  InsertBuffer inOrder = bufferOf(page);
  inOrder.add("A", 1);
  inOrder.add("B", 1);
  inOrder.add("C", 50);
  EXPECT_EQ(inOrder.unsorted, 0);
  EXPECT_EQ(written(inOrder), "AB" + page.substr(0, 49) + "C" + page.substr(49));

  InsertBuffer reversed = bufferOf(page);
  reversed.add("late", 50);
  reversed.add("x", 1);
  reversed.add("y", 1);
  EXPECT_EQ(reversed.unsorted, 1);
  EXPECT_EQ(written(reversed), "xy" + page.substr(0, 49) + "late" + page.substr(49));
}

// Position 4 on a three-byte text lands after its last byte. Writing neither removes the
// insertions nor changes the text, so a second write repeats the first.
TEST(InsertBuffer, InsertionAtLengthPlusOneGoesAfterTheLastByte) {
  InsertBuffer buffer = bufferOf("abc");
  buffer.add("<end>", 4);
  buffer.add("<mid>", 2);
  EXPECT_EQ(written(buffer), "a<mid>bc<end>");
  // Writing leaves text and insertions in place.
  EXPECT_EQ(buffer.count, 2);
  EXPECT_EQ(written(buffer), "a<mid>bc<end>");
}

// The array doubles when full: from 4 to 8 at the fifth insertion, and to 16 at the ninth.
TEST(InsertBuffer, InsertionArrayDoublesWhenFull) {
  InsertBuffer buffer = bufferOf("abcdefghij");
  std::vector<int> capacities;
  for (int i = 1; i <= 9; ++i) {
    buffer.add(std::to_string(i), i);
    capacities.push_back(buffer.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(written(buffer), "1a2b3c4d5e6f7g8h9ij");
}

// With no insertions the whole page is tail. A tail that is an exact multiple of 32000 bytes ends
// with one more write of 0 bytes, and 31999 bytes go out in one piece.
TEST(InsertBuffer, LongTailGoesOutInPiecesOf32000) {
  struct Case {
    size_t pageLength;
    std::vector<size_t> writes;
  };
  const Case cases[] = {
      {2 * 32000 + 6000, {32000, 32000, 6000}},
      {2 * 32000, {32000, 32000, 0}},
      {31999, {31999}},
      {32000, {32000, 0}},
  };
  for (const Case& c : cases) {
    std::string page(c.pageLength, 'p');
    InsertBuffer buffer = bufferOf(page);
    std::vector<size_t> sizes;
    EXPECT_EQ(written(buffer, &sizes), page);
    EXPECT_EQ(sizes, c.writes) << c.pageLength;
  }
}

// Position 5 is before 'd', so "ab\0c" goes out whole, NUL included; the tail "d\0ef" stops at its
// NUL.
TEST(InsertBuffer, TailStopsAtANulAfterTheLastInsertion) {
  std::string page("ab\0cd\0ef", 8);
  InsertBuffer buffer = bufferOf(page);
  buffer.add("+", 5);  // before 'd': the NUL at index 2 lies before it and is written
  EXPECT_EQ(written(buffer), std::string("ab\0c+d", 6));
}

// The leading "a" places the insertion after each match. Lower-case matches are added before
// upper-case ones, so "SRC" at the start makes the array unsorted; mixed case like "Src" is not
// matched at all.
TEST(InsertBuffer, EachTagTakesLowerThenUpperCaseOccurrences) {
  InsertBuffer buffer =
      bufferOf("<img SRC=\"u.gif\"><img src=\"a.gif\"><frame src=\"b.htm\"><x Src=\"no\">");
  buffer.insertAtEachTag("asrc=\"", "../");
  EXPECT_EQ(buffer.count, 3);
  EXPECT_EQ(buffer.unsorted, 1);
  EXPECT_EQ(written(buffer),
            "<img SRC=\"../u.gif\"><img src=\"../a.gif\"><frame src=\"../b.htm\"><x Src=\"no\">");
}

// Matches start at bytes 0, 2 and 5; the one at 2 lies in the two bytes skipped after the first,
// so insertions follow only the first and third.
TEST(InsertBuffer, EachTagSkipsTheTwoBytesAfterAnOccurrence) {
  // "ab" then "ab" again straight after: the second starts inside the two skipped bytes.
  InsertBuffer buffer = bufferOf("ababxab");
  buffer.insertAtEachTag("aab", "|");
  EXPECT_EQ(written(buffer), "ab|abxab|");
}

// The rules are tried in order, without regard to case; "a" puts the text after the tag's closing
// ">", and "b" puts it before the tag. A rule with no tag inserts at the start even of an empty
// page, and when no rule matches nothing is added. In every case there is at most one insertion.
TEST(InsertBuffer, FirstTagRules) {
  struct Case {
    const char* rules;
    const char* page;
    const char* expected;
  };
  const Case cases[] = {
      {"a<head> b</head> a<html> b<body", "<HTML><HEAD><title>t</title></HEAD><body>",
       "<HTML><HEAD>#<title>t</title></HEAD><body>"},
      {"a<head> b</head> a<html> b<body", "<html><head></head><body></body>",
       "<html><head>#</head><body></body>"},
      {"a<head> b</head> a<html> b<body", "<html><body>x</body>", "<html>#<body>x</body>"},
      {"a<head> b</head> a<html> b<body", "<body>x", "#<body>x"},
      {"b<h3 b<h2 b<h1 a<body*>", "<body><h1>a</h1><h2>b</h2><h2>c</h2>",
       "<body><h1>a</h1>#<h2>b</h2><h2>c</h2>"},
      {"b<h3 b<h2 b<h1 a<body*>", "<body bgcolor=white>text", "<body bgcolor=white>text"},
      {"b<h3 b<h2 b<h1 a<body*>", "<body*>text", "<body*>#text"},
      {"a<head b<body", "<html><head profile=\"p\"><title>", "<html><head profile=\"p\">#<title>"},
      {"a<head b<body", "<html><head", "<html><head"},  // no ">" after it, and no body
      {"a<head b<body", "<html><head <body>", "<html><head <body>#"},
      {"b", "", "#"},
      {"b", "page", "#page"},
      {"", "page", "page"},
      {"a<nothere", "page", "page"},
  };
  for (const Case& c : cases) {
    InsertBuffer buffer = bufferOf(c.page);
    buffer.insertAtFirstTag(c.rules, "#");
    EXPECT_EQ(written(buffer), c.expected) << c.rules << " on " << c.page;
    EXPECT_LE(buffer.count, 1);
  }
}

// Only positions count: two insertions at 3 with different texts compare equal.
TEST(InsertBuffer, CompareInsertPositions) {
  Insertion low{3, "a"}, high{7, "b"}, same{3, "c"};
  EXPECT_EQ(compareInsertPositions(low, high), -1);
  EXPECT_EQ(compareInsertPositions(high, low), 1);
  EXPECT_EQ(compareInsertPositions(low, same), 0);
}

}  // namespace
