// Set-up scripts whose references keep the scan busy: they end in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "samples/browse.h"
#include "tests/support/testing.h"

namespace {

// Applies the script's lines in turn, as the start does; answers the first failure or 0.
int applyScript(EnvironmentTable& table, const std::string& script) {
  size_t start = 0;
  while (start <= script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    if (int result = applySetupLine(table, SharedString(script.substr(start, end - start))))
      return result;
    start = end + 1;
  }
  return 0;
}

double secondsOf(EnvironmentTable& table, const std::string& script, int& result) {
  auto begin = std::chrono::steady_clock::now();
  result = applyScript(table, script);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

TEST(SetupLineWork, ReferencesInValuesEndInBoundedTime) {
  // Found by fuzzing: values full of "%" signs make each later reference scan step pass over a
  // line near the length bound again; it took 40 seconds.
  std::string script = testing_support::readFile(std::string(ZOLV_SOURCE_DIR) +
                                                 "/tests/samples/data/slow-setup-lines");
  ASSERT_EQ(script.size(), 480u);
  EnvironmentTable table;
  table.define("QNCPPMAIN", "C:\\IDE");
  table.define("PATH", "C:\\bin;C:\\tools");
  int result = 0;
  EXPECT_LT(secondsOf(table, script, result), 2.0);
  EXPECT_EQ(result, -1);

  // The same in a readable form: A holds 2,000 "%" signs ("%%" gives one), and the line that
  // uses A forty times holds 80,000 of them after the references are replaced; every "%%"
  // pair after the first value is one more step over the whole line.
  std::string manyPercents = "set A=";
  for (int i = 0; i < 1000; ++i) manyPercents += "%%%%";
  std::string uses = "set C=";
  for (int i = 0; i < 40; ++i) uses += "%A%";
  EnvironmentTable second;
  EXPECT_LT(secondsOf(second, manyPercents + "\n" + uses, result), 2.0);
  EXPECT_EQ(result, -1);
  ASSERT_EQ(second.count, 1);
  EXPECT_EQ(second.values[0], SharedString(std::string(2000, '%')));

  // A thousand references in an ordinary line are resolved.
  std::string ordinary = "set X=";
  for (int i = 0; i < 1000; ++i) ordinary += "%B%;";
  EnvironmentTable third;
  third.define("B", "b");
  EXPECT_EQ(applyScript(third, ordinary), 0);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "b;";
  EXPECT_EQ(third.values[1], SharedString(expected));
}

}  // namespace
