// The string behaviour the program relies on: positions, padding, words, replace, wildcards.
#include "platform/shared_string.h"

#include <gtest/gtest.h>

// Positions count from one: in "abcabc" the first "bc" is at 2, and the next one at or after 3 is
// at 5. A start past the end, such as 7, finds nothing and gives 0. at() past the end reads a
// blank.
TEST(SharedString, PositionsCountFromOneAndZeroMeansNotFound) {
  SharedString s("abcabc");
  EXPECT_EQ(s.find("bc"), 2);
  EXPECT_EQ(s.find("bc", 3), 5);
  EXPECT_EQ(s.find("bc", 0), 2);  // a start of 0 counts as 1
  EXPECT_EQ(s.find("x"), 0);
  EXPECT_EQ(s.find("c", 7), 0);
  EXPECT_EQ(s.findLast("abc"), 4);
  EXPECT_EQ(s.findLast("zz"), 0);
  EXPECT_EQ(s.at(1), 'a');
  EXPECT_EQ(s.at(7), ' ');
}

// substr(start, length) pads with blanks to the length asked for, so "abc" from 2 for 4 is "bc"
// and two blanks, and a start of 0 counts as 1. tail(n) is the text from position n on, and it is
// empty once n passes the length.
TEST(SharedString, SubstringsHaveTheRequestedLengthAndTailsPastTheEndAreEmpty) {
  SharedString s("abc");
  EXPECT_EQ(s.substr(2, 4), "bc  ");
  EXPECT_EQ(s.substr(0, 2), "ab");
  EXPECT_EQ(s.substr(5, 2), "  ");
  EXPECT_EQ(s.tail(2), "bc");
  EXPECT_EQ(s.tail(4), "");
  EXPECT_EQ(s.tail(9), "");
}

// Writing at position 5 of a two-character text fills positions 3 and 4 with blanks first.
TEST(SharedString, IndexingPastTheEndExtendsWithBlanks) {
  SharedString s("ab");
  s[5] = 'x';
  EXPECT_EQ(s, "ab  x");
}

// Inserted text is not searched again: each "<%1>" holds "%1", yet the count stays 2. Matches do
// not overlap, so "aaaa" holds two "aa" and "aaaaa" also holds two. The third argument caps the
// count, here to the first ".".
TEST(SharedString, ReplaceFindsAllOccurrencesBeforeReplacingAny) {
  SharedString s("%1 and %1");
  EXPECT_EQ(s.replace("%1", "<%1>"), 2);
  EXPECT_EQ(s, "<%1> and <%1>");
  SharedString aaa("aaaa");
  EXPECT_EQ(aaa.replace("aa", "b"), 2);
  EXPECT_EQ(aaa, "bb");
  SharedString limited("x.x.x");
  EXPECT_EQ(limited.replace(".", "-", 1), 1);
  EXPECT_EQ(limited, "x-x.x");
  EXPECT_EQ(SharedString("aaaaa").count("aa"), 2);
}

// Space, tab, newline, vertical tab, form feed and carriage return all split words, and runs at
// either end give no empty words. word and wordPosition past the count give "" and 0. "two" is at
// 6, after the leading blank, "one" and the tab.
TEST(SharedString, WordsAreSeparatedByEveryCLocaleSpace) {
  SharedString s(" one\ttwo\nthree\vfour\ffive\rsix  ");
  EXPECT_EQ(s.wordCount(), 6);
  EXPECT_EQ(s.word(1), "one");
  EXPECT_EQ(s.word(6), "six");
  EXPECT_EQ(s.word(7), "");
  EXPECT_EQ(s.wordPosition(2), 6);
  EXPECT_EQ(s.wordPosition(7), 0);
  EXPECT_EQ(SharedString(" \t\r\n x \f").trimmed(), "x");
}

// Each case holds a run of at least seven blanks mixed with other white space at an end, and all
// of it must go. Inner white space, such as the two blanks in "title  x", stays.
TEST(SharedString, TrimPassesOverLongRunsOfMixedWhiteSpace) {
  const std::string blanks(17, ' ');
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"x" + blanks, "x"},
      {blanks, ""},
      {"a b" + blanks + "\t" + blanks, "a b"},
      {"a\tb" + std::string(8, ' ') + "\n" + std::string(8, ' '), "a\tb"},
      {"\r\n" + blanks + "title  x" + std::string(7, ' '), "title  x"},
      {"ab\f" + std::string(16, ' '), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(SharedString(c.text).trimmed(), c.trimmed) << c.text;
}

// The two bytes above 127 come through lowered() and uppered() unchanged, so only A to Z and a to
// z change case.
TEST(SharedString, CaseChangesTouchAsciiLettersOnly) {
  SharedString s("AbZ\xC4\xE4-1");
  EXPECT_EQ(s.lowered(), "abz\xC4\xE4-1");
  EXPECT_EQ(s.uppered(), "ABZ\xC4\xE4-1");
}

// Matching is anchored at both ends, so "page" fails on "page.htm". "?" takes exactly one
// character, so "a?b" needs three. "*" may match nothing, so "" matches "*". In "abcb", "a*b"
// holds only if the star can reach the last "b".
TEST(SharedString, WildcardMatchIsWholeStringAndCaseSensitive) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"page.htm", "*.htm", true},
      {"page.htm", "*.HTM", false},
      {"page.htm", "p?ge.*", true},
      {"page.htm", "page", false},
      {"", "*", true},
      {"abc", "a*b*c", true},
      {"abcb", "a*b", true},
      {"ab", "a?b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SharedString(c.text).matches(c.pattern), c.match) << c.text << " " << c.pattern;
}

// Either case of a hex digit is accepted, and the result is -1 when either character is not a hex
// digit.
TEST(SharedString, HexPairs) {
  EXPECT_EQ(SharedString::hexPair('4', '1'), 0x41);
  EXPECT_EQ(SharedString::hexPair('f', 'F'), 0xff);
  EXPECT_EQ(SharedString::hexPair('g', '0'), -1);
}

// Capacity starts at 16. The 17th add doubles it to 32, and the 33rd doubles it to 64.
TEST(StringVector, StartsAtSixteenEntriesAndDoubles) {
  StringVector v;
  EXPECT_EQ(v.capacity(), 16);
  for (int i = 0; i < 17; ++i) v.add("x");
  EXPECT_EQ(v.size(), 17);
  EXPECT_EQ(v.capacity(), 32);
  for (int i = 17; i < 33; ++i) v.add("x");
  EXPECT_EQ(v.capacity(), 64);
}

// Leading blanks and a "+" are skipped, and reading stops at the first non-digit, giving 0 when no
// digit leads. Too many digits hold at plus or minus 2 to the 62nd. The 32-bit form clamps to the
// int32 range, so 2147483648 gives INT32_MAX.
TEST(SharedString, LeadingDecimalsReadAsAtolAndHoldAtTheirBound) {
  struct Case {
    const char* text;
    int64_t value;
    int32_t value32;
  } cases[] = {
      {"  +12abc", 12, 12},
      {"-7", -7, -7},
      {"x12", 0, 0},
      {"", 0, 0},
      {"2147483648", 2147483648, INT32_MAX},
      {"-99999999999999999999999999", -(int64_t(1) << 62), INT32_MIN},
      {"99999999999999999999999999", int64_t(1) << 62, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leadingDecimal(c.text), c.value) << c.text;
    EXPECT_EQ(leadingDecimal32(c.text), c.value32) << c.text;
  }
}
