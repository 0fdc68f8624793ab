// The response budget's count of the bytes a run reads: each file counts once, at most its size,
// however often and in whichever way it is read.
#include "platform/budget.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/testing.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// The bytes counted so far, from the budget they give.
uint64_t counted() { return (responseBudget() - budgetAllowance) / budgetFactor; }

TEST(ResponseBudget, EachFileCountsOnceUpToItsSize) {
  TempDir dir;
  const std::string a = dir / "a.txt", b = dir / "b.txt";
  writeFile(a, std::string(10000, 'a') + "\r\n" + std::string(5000, 'b'));
  writeFile(b, "short\r\n");
  startResponseBudget();
  EXPECT_EQ(counted(), 0u);

  // Read through: the raw bytes count, CR LF and all.
  File text = File::openRead(a.c_str(), FileMode::text);
  std::string bytes;
  ASSERT_EQ(text.readToEnd(bytes), SystemResult::ok);
  EXPECT_EQ(counted(), 15002u);
  // Read again, by windows and by bytes, through another stream of the same file: nothing more.
  File again = File::openRead(a.c_str(), FileMode::binary);
  char buffer[100];
  for (int64_t at = 0; at < 15002; at += 3000) again.readAt(at, buffer, sizeof buffer);
  while (again.readByte() >= 0) {
  }
  EXPECT_EQ(counted(), 15002u);
  // Another file adds its own size.
  File other = File::openRead(b.c_str(), FileMode::text);
  SharedString line;
  while (other.readLine(line)) {
  }
  EXPECT_EQ(counted(), 15009u);

  countRequestBytes(100);
  EXPECT_EQ(responseBudget(), budgetFactor * 15109 + budgetAllowance);
  EXPECT_NO_THROW(checkPageSize(responseBudget()));
  EXPECT_THROW(checkPageSize(responseBudget() + 1), PageTooLarge);
  // Disarmed, nothing is too large; started again, the counts begin from zero.
  stopResponseBudget();
  EXPECT_NO_THROW(checkPageSize(responseBudget() + 1));
  startResponseBudget();
  EXPECT_EQ(responseBudget(), budgetAllowance);
  stopResponseBudget();
}

}  // namespace
