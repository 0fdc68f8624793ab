// Set-up scripts whose references keep the scan busy: they end in bounded work.
#include <gtest/gtest.h>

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

// A script whose first line gives A 2,000 "%" signs ("%%" gives one) and whose second line
// uses A `uses` times: after the references are replaced, every "%%" pair of that line is one
// more step of the scan over the whole line, so the unbounded scan grows with the square of
// the line.
std::string percentScript(int uses) {
  std::string script = "set A=";
  for (int i = 0; i < 1000; ++i) script += "%%%%";
  script += "\nset C=";
  for (int i = 0; i < uses; ++i) script += "%A%";
  return script;
}

TEST(SetupLineWork, ReferencesInValuesEndInBoundedWork) {
  // Found by fuzzing: values full of "%" signs make each later reference scan step pass over a
  // line near the length bound again.
  std::string script = testing_support::readFile(std::string(ZOLV_SOURCE_DIR) +
                                                 "/tests/samples/data/slow-setup-lines");
  ASSERT_EQ(script.size(), 480u);
  EnvironmentTable table;
  table.define("QNCPPMAIN", "C:\\IDE");
  table.define("PATH", "C:\\bin;C:\\tools");
  EXPECT_EQ(applyScript(table, script), -1);

  EnvironmentTable second;
  EXPECT_EQ(applyScript(second, percentScript(40)), -1);
  ASSERT_EQ(second.count, 1);
  EXPECT_EQ(second.values[0], SharedString(std::string(2000, '%')));

  // Lines of 8,000 and of 80,000 "%" signs: an unbounded scan costs 100 times as much for the
  // longer one, the bounded one about the same.
  auto cost = [](int uses) {
    return testing_support::leastCpuSeconds(3, [&] {
      EnvironmentTable work;
      EXPECT_EQ(applyScript(work, percentScript(uses)), -1);
    });
  };
  double fewer = cost(4), more = cost(40);
  EXPECT_LT(more, 30 * fewer) << fewer << " s for 8,000 signs, " << more << " s for 80,000";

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
