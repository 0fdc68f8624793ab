// The line rules of the development environment's set-up script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "samples/browse.h"

using namespace std::string_literals;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// One table-driven case: the lines applied in turn, starting from the table that startingTable
// builds.
struct LineCase {
  const char* what;
  bool pathSet;  // the caller's PATH is /usr/bin
  std::vector<std::string> lines;
  Entries expected;  // the whole table afterwards, in order
};

// Entries are read by index from 0 to count − 1, so the comparison also checks the order in which
// names were defined.
Entries entriesOf(const EnvironmentTable& table) {
  Entries entries;
  for (int i = 0; i < table.count; ++i)
    entries.emplace_back(table.names[i].str(), table.values[i].str());
  return entries;
}

// QNCPPMAIN always takes index 0, and PATH takes index 1 when asked for. Later tests rely on these
// places: values[1] is the first new name when PATH is absent, and values[2] is the first when it
// is present.
EnvironmentTable startingTable(bool pathSet) {
  EnvironmentTable table;
  table.define("QNCPPMAIN", "C:\\IDE");
  if (pathSet) table.define("PATH", "/usr/bin");
  return table;
}

TEST(SetupLines, RulesOfTheSetLines) {
  const std::pair<std::string, std::string> main{"QNCPPMAIN", "C:\\IDE"};
  const std::pair<std::string, std::string> path{"PATH", "/usr/bin"};
  // The cases pin down these rules. "%1" is replaced only at the end of a value, using the current
  // QNCPPMAIN. An undefined reference is removed together with one neighbouring ";". "%%" gives
  // one "%". Inserted text is not scanned again. Names are case-sensitive. "set" may be in any
  // case but must be followed by a space or tab. The split is at the first "=" and nothing is
  // trimmed.
  const LineCase cases[] = {
      {"%1 at the end is the install directory", true, {"set QNCPPMAIN=%1"}, {main, path}},
      {"%1 ending a longer value", false, {"set X=a%1"}, {main, {"X", "aC:\\IDE"}}},
      {"%1 elsewhere stays", false, {"set X=%1\\bin"}, {main, {"X", "%1\\bin"}}},
      {"PATH extended",
       true,
       {"SET PATH=%QNCPPMAIN%\\bin;%PATH%"},
       {main, {"PATH", "C:\\IDE\\bin;/usr/bin"}}},
      {"PATH unset: its reference goes with its ;",
       false,
       {"SET PATH=%QNCPPMAIN%\\bin;%PATH%"},
       {main, {"PATH", "C:\\IDE\\bin"}}},
      {"undefined reference after a ;",
       false,
       {"set INCLUDE=%QNCPPMAIN%\\include;%INCLUDE%"},
       {main, {"INCLUDE", "C:\\IDE\\include"}}},
      {"undefined reference before a ;",
       false,
       {"set LIB=%LIB%;%QNCPPMAIN%\\lib"},
       {main, {"LIB", "C:\\IDE\\lib"}}},
      {"one ; of two goes", false, {"set X=a;%U%;b"}, {main, {"X", "a;b"}}},
      {"undefined reference alone", false, {"set X=%U%"}, {main, {"X", ""}}},
      {"scan goes on where the removed text began",
       false,
       {"set A=1", "set X=%U%%A%"},
       {main, {"A", "1"}, {"X", "1"}}},
      {"two references in a row",
       false,
       {"set A=1", "set B=2", "set X=%A%%B%"},
       {main, {"A", "1"}, {"B", "2"}, {"X", "12"}}},
      {"every occurrence replaced",
       false,
       {"set A=x", "set X=%A%-%A%"},
       {main, {"A", "x"}, {"X", "x-x"}}},
      {"an inserted value is not scanned again",
       false,
       {"set A=100%%", "set X=%A%B%"},
       {main, {"A", "100%"}, {"X", "100%B%"}}},
      {"%% is one %", false, {"set X=100%%"}, {main, {"X", "100%"}}},
      {"%% then a reference", false, {"set A=1", "set X=%%%A%"}, {main, {"A", "1"}, {"X", "%1"}}},
      {"names differ in case", true, {"set path=C:\\x"}, {main, path, {"path", "C:\\x"}}},
      {"redefinition keeps the place",
       false,
       {"set A=1", "set B=2", "set A=3"},
       {main, {"A", "3"}, {"B", "2"}}},
      {"later lines see a new QNCPPMAIN",
       false,
       {"set QNCPPMAIN=D:\\x", "set Y=%1"},
       {{"QNCPPMAIN", "D:\\x"}, {"Y", "D:\\x"}}},
      {"nothing trimmed", false, {"set  X = a b "}, {main, {"X ", " a b "}}},
      {"value after the first =", false, {"set X==v"}, {main, {"X", "=v"}}},
      {"empty value", false, {"set X="}, {main, {"X", ""}}},
      {"any case of set, TAB separated",
       false,
       {"Set\tA=1", "sEt B=2"},
       {main, {"A", "1"}, {"B", "2"}}},
      {"lines that are not set lines",
       false,
       {"", "   ", "echo off", "rem set X=1", "REM", "setlocal", "@set X=1", ":set X=1", "setX=1"},
       {main}},
      {"set lines without =", false, {"set", "set   ", "set NAME", "set %QNCPPMAIN%"}, {main}},
  };
  // Every case starts from a fresh table, and every line, including those that change nothing,
  // must answer 0.
  for (const LineCase& c : cases) {
    EnvironmentTable table = startingTable(c.pathSet);
    for (const std::string& line : c.lines) EXPECT_EQ(applySetupLine(table, line), 0) << c.what;
    EXPECT_EQ(entriesOf(table), c.expected) << c.what;
  }
}

// The table starts with 2 entries and the loop adds V2 up to V(environmentTableSize − 1), so a
// final count of 256 means environmentTableSize is 256.
TEST(SetupLines, AtMost256Variables) {
  EnvironmentTable table = startingTable(true);
  for (int i = 2; i < environmentTableSize; ++i)
    ASSERT_EQ(applySetupLine(table, "set V" + std::to_string(i) + "=x"), 0);
  EXPECT_EQ(table.count, 256);
  // Once the table is full, a name already present can still be redefined. Only a new name gives
  // −1, and it leaves the count unchanged.
  EXPECT_EQ(applySetupLine(table, "set V2=changed"), 0);  // no new entry needed
  EXPECT_EQ(table.values[2], "changed");
  EXPECT_EQ(applySetupLine(table, "set ONEMORE=x"), -1);
  EXPECT_EQ(table.count, 256);
  EXPECT_EQ(applySetupLine(table, "echo still fine"), 0);
}

TEST(SetupLines, ValuesThatOutgrowWhatAProgramCanReceive) {
  EnvironmentTable table = startingTable(false);
  ASSERT_EQ(applySetupLine(table, "set A=0123456789abcdef"), 0);
  int doublings = 0;
  while (applySetupLine(table, "set A=%A%%A%") == 0) ASSERT_LT(++doublings, 20);
  EXPECT_EQ(doublings, 12);  // 16 << 12 is 64 KiB; one more doubling would pass 128 KiB
  EXPECT_EQ(table.values[1].length(), 16 << 12);
}

TEST(SetupLines, BlockHoldsTheEntriesInOrder) {
  EnvironmentTable table = startingTable(true);
  applySetupLine(table, "set X=1");
  // Each entry is written as name=value followed by a NUL, and one more NUL ends the block.
  EXPECT_EQ(table.block().str(), "QNCPPMAIN=C:\\IDE\0PATH=/usr/bin\0X=1\0\0"s);
}

}  // namespace
