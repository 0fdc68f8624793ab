// A message catalog that another process rewrites in place or renames a new file over while
// requests run: no run ends by a signal, and each page shows the old texts, the new ones or the
// built-in ones, never a mixture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// Requests in each of the two tests; the sanitizers slow every run several times.
constexpr int requestCount = sanitizerBuild ? 600 : 3000;
constexpr int requestThreads = 8;
// The writes that rewrite the catalog, as a copy in small blocks makes them.
constexpr size_t writeBlock = 512;

// The source of a catalog whose texts of the empty request's page (messages 29 and 4) begin with
// `tag`, and whose other messages make it span a few pages. Two tags of one length give two
// catalogs of one length, so that a read that took bytes of both would pass the check and show
// in the page.
std::string catalogSource(const std::string& tag) {
  std::string source = "$quote \"\n$set 1\n";
  source += "4 \"" + tag + " empty request page.</body></html>\"\n";
  source += "29 \"<html><body>" + tag + " head \"\n";
  for (int n = 100; n < 200; ++n)
    source += std::to_string(n) + " \"" + tag + " filler text " + std::to_string(n) + "\"\n";
  return source;
}

// Rewrites the file at `path` in place, alternately with each of `versions`, until `stop` is
// set: truncated, then written block by block, as cp does.
void rewriteInPlace(const std::string& path, const std::vector<std::string>& versions,
                    const std::atomic<bool>& stop) {
  for (size_t round = 0; !stop; ++round) {
    const std::string& bytes = versions[round % versions.size()];
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) continue;
    for (size_t at = 0; at < bytes.size(); at += writeBlock)
      if (write(fd, bytes.data() + at, std::min(writeBlock, bytes.size() - at)) < 0) break;
    close(fd);
  }
}

// Writes each of `versions` in turn to a file beside `path` and renames it over `path`.
void renameOver(const std::string& path, const std::vector<std::string>& versions,
                const std::atomic<bool>& stop) {
  const std::string part = path + ".part";
  for (size_t round = 0; !stop; ++round) {
    writeFile(part, versions[round % versions.size()]);
    std::rename(part.c_str(), path.c_str());
  }
}

using Writer = void (*)(const std::string&, const std::vector<std::string>&,
                        const std::atomic<bool>&);

// Runs the empty request requestCount times, from several threads, while `writer` changes the
// catalog; answers how many runs showed each page, by name ("old", "new", "built-in") or, for
// any other response, by the response itself.
std::map<std::string, int> runWhileChanging(Writer writer) {
  TempDir dir;
  const std::string oldCatalog =
      readFile(buildCatalog(dir.path(), "old.cat", catalogSource("OLD")));
  const std::string newCatalog =
      readFile(buildCatalog(dir.path(), "new.cat", catalogSource("NEW")));
  EXPECT_EQ(oldCatalog.size(), newCatalog.size());
  EXPECT_GT(oldCatalog.size(), 2 * writeBlock * 4);
  const std::string served = dir / "served/zolv.cat";
  ProgramRun run;
  run.env = {{"NLSPATH", dir / "served/%N"}};
  makeDirectories(dir / "served");

  // The three pages a run may show, each from the catalog as it stands.
  std::map<std::string, std::string> pages;
  pages[runProgram(run).output] = "built-in";
  writeFile(served, newCatalog);
  pages[runProgram(run).output] = "new";
  writeFile(served, oldCatalog);
  pages[runProgram(run).output] = "old";
  EXPECT_EQ(pages.size(), 3u);

  std::atomic<bool> stop = false;
  std::thread changing(writer, served, std::vector<std::string>{newCatalog, oldCatalog},
                       std::cref(stop));
  std::atomic<int> next = 0;
  std::mutex lock;
  std::map<std::string, int> seen;
  std::vector<std::thread> requests;
  for (int t = 0; t < requestThreads; ++t)
    requests.emplace_back([&] {
      while (next++ < requestCount) {
        RunResult r = runProgram(run);
        std::string outcome;
        if (r.status != 0)
          outcome = "status " + std::to_string(r.status);
        else if (!r.errors.empty())
          outcome = "standard error: " + r.errors;
        else if (pages.count(r.output))
          outcome = pages.at(r.output);
        else
          outcome = "page: " + r.output;
        std::lock_guard<std::mutex> guard(lock);
        ++seen[outcome];
      }
    });
  for (std::thread& t : requests) t.join();
  stop = true;
  changing.join();
  return seen;
}

void expectOnlyWholeCatalogs(const std::map<std::string, int>& seen) {
  int whole = 0;
  for (const auto& [outcome, count] : seen) {
    std::printf("%6d  %s\n", count, outcome.substr(0, 300).c_str());
    if (outcome == "old" || outcome == "new" || outcome == "built-in")
      whole += count;
    else
      ADD_FAILURE() << count << " runs: " << outcome.substr(0, 2000);
  }
  EXPECT_EQ(whole, requestCount);
  // The catalog was found while it changed, not only missed.
  EXPECT_GT((seen.count("old") ? seen.at("old") : 0) + (seen.count("new") ? seen.at("new") : 0), 0);
}

}  // namespace

TEST(CatalogChange, RewrittenInPlaceWhileRequestsRun) {
  expectOnlyWholeCatalogs(runWhileChanging(rewriteInPlace));
}

TEST(CatalogChange, RenamedOverWhileRequestsRun) {
  expectOnlyWholeCatalogs(runWhileChanging(renameOver));
}
