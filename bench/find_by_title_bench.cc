// Times the deep title search from the root of a database with one long row of siblings: the
// last sibling's title and a title that no node has. Fails when an answer is wrong or a search
// takes a second or more.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "store/nav_database.h"

namespace {

bool timeSearch(const NavNode& root, const char* title, int32_t expected) {
  auto start = std::chrono::steady_clock::now();
  int32_t found = root.findByTitle(title, 1);
  double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("findByTitle(\"%s\", 1): record %d in %.1f ms\n", title, found, milliseconds);
  if (found != expected) std::printf("  expected record %d\n", expected);
  return found == expected && milliseconds < 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: find_by_title_bench NAVFILE SIBLINGCOUNT\n");
    return 2;
  }
  int32_t count = std::atoi(argv[2]);
  NavNode root = NavDatabase::open(argv[1], 0);
  if (root.record != 2 || root.title.empty()) {
    std::printf("cannot read %s\n", argv[1]);
    return 1;
  }
  char last[32];
  std::snprintf(last, sizeof last, "Sibling %d", count);
  bool good = timeSearch(root, last, count + 3);
  good = timeSearch(root, "No node has this title", 0) && good;
  NavDatabase::close();
  return good ? 0 : 1;
}
