// The folders of the system include one another in one direction: platform/ at the bottom,
// config/ and store/ on it, request/ on those, samples/ and pages/ on request/ (the tree and
// the page extraction use the sample listing and the project-file page, never the other way),
// and server/, the dispatch and main, on top of everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// Each folder, and the folders below it that it may include.
const std::map<std::string, std::set<std::string>> below = {
    {"platform", {}},
    {"config", {"platform"}},
    {"store", {"platform"}},
    {"request", {"platform", "config", "store"}},
    {"samples", {"platform", "config", "store", "request"}},
    {"pages", {"platform", "config", "store", "request", "samples"}},
    {"server", {"platform", "config", "store", "request", "samples", "pages"}},
};

}  // namespace

TEST(Layers, IncludesRunOneWay) {
  namespace fs = std::filesystem;
  int sources = 0;
  for (const auto& [folder, allowed] : below) {
    for (const auto& entry : fs::directory_iterator(fs::path(ZOLV_SOURCE_DIR) / folder)) {
      std::string name = entry.path().filename().string();
      if (!name.ends_with(".cc") && !name.ends_with(".h")) continue;
      ++sources;
      std::ifstream source(entry.path());
      for (std::string line; std::getline(source, line);) {
        const std::string directive = "#include \"";
        if (!line.starts_with(directive)) continue;
        std::string header = line.substr(directive.size());
        header = header.substr(0, header.find('"'));
        std::string used = header.substr(0, header.find('/'));
        if (used == folder || !below.contains(used)) continue;
        EXPECT_TRUE(allowed.contains(used)) << folder << "/" << name << " includes " << header;
      }
    }
  }
  // The folders were found where the sources are.
  EXPECT_GT(sources, 0);
}
