// The response budget of a run: what the request and the files it read allow its page to grow to.
#pragma once

#include <cstdint>

// A response holds at most budgetFactor times the bytes of the request and of the files the run
// read, plus budgetAllowance for the page frame and the texts: an escaped byte becomes up to six,
// and a message shows an argument at each of its few placeholders.
constexpr uint64_t budgetFactor = 32;
constexpr uint64_t budgetAllowance = 64 * 1024;

// What checkPageSize throws when a page would pass the budget: the size it would have had and
// the budget.
struct PageTooLarge {
  uint64_t size;
  uint64_t budget;
};

// Zeroes the counts and arms the check: from here on checkPageSize throws. A run starts with it.
void startResponseBudget();
// Disarms the check; the counts stay.
void stopResponseBudget();

// Counts bytes of the request: its path, data and the header variables the run reads.
void countRequestBytes(uint64_t bytes);
// Counts bytes read from the file identified by (device, inode), whose size at its open was
// `fileSize`: each file adds at most its size, however often the run reads it again.
void countFileBytes(uint64_t device, uint64_t inode, uint64_t fileSize, uint64_t bytes);
// Counts bytes read from something that is no regular file (a directory's entries).
void countOtherBytes(uint64_t bytes);

// budgetFactor x (request bytes + bytes read) + budgetAllowance, as counted so far.
uint64_t responseBudget();
// Throws PageTooLarge when the check is armed and a page of `pageBytes` would pass the budget.
void checkPageSize(uint64_t pageBytes);
