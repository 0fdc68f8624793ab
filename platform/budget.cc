// The response budget: the counts of the request's and the files' bytes, and the one check.
#include "platform/budget.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

bool armed = false;
uint64_t requestBytes = 0;
uint64_t readBytes = 0;
// Bytes counted for each file so far, by (device, inode): a file read again, through the same
// stream or another, adds nothing once its size is counted.
std::map<std::pair<uint64_t, uint64_t>, uint64_t> countedPerFile;

}  // namespace

void startResponseBudget() {
  requestBytes = 0;
  readBytes = 0;
  countedPerFile.clear();
  armed = true;
}

void stopResponseBudget() { armed = false; }

void countRequestBytes(uint64_t bytes) { requestBytes += bytes; }

void countFileBytes(uint64_t device, uint64_t inode, uint64_t fileSize, uint64_t bytes) {
  uint64_t& counted = countedPerFile[{device, inode}];
  uint64_t added = counted >= fileSize ? 0 : std::min(bytes, fileSize - counted);
  counted += added;
  readBytes += added;
}

void countOtherBytes(uint64_t bytes) { readBytes += bytes; }

uint64_t responseBudget() { return budgetFactor * (requestBytes + readBytes) + budgetAllowance; }

void checkPageSize(uint64_t pageBytes) {
  if (!armed) return;
  uint64_t budget = responseBudget();
  if (pageBytes > budget) throw PageTooLarge{pageBytes, budget};
}
