// The navigation database and the file-name index on arbitrary file bytes: the input is written
// as the .nav file and, whole, also as the .tch file (both in the working directory), then
// opened, walked and searched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "store/file_index.h"
#include "store/nav_database.h"

namespace {

void writeBytes(const std::string& path, const uint8_t* bytes, size_t size) {
  File out = File::openWrite(path.c_str(), FileMode::binary);
  out.write(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string nav = "fuzz-input.nav";
  const std::string tch = "fuzz-input.tch";
  writeBytes(nav, bytes, size);
  writeBytes(tch, bytes, size);

  NavNode root = NavDatabase::open(nav.c_str(), 0);
  int32_t records = NavDatabase::recordCount(0);
  for (int32_t n = 1; n <= records + 1 && n < 4096; ++n) {
    NavNode node(n, 0);
    node.load();
  }
  // Sibling and child walks, bounded as every caller bounds them.
  NavNode node = root;
  for (int32_t steps = 0; steps < records && node.child != 0; ++steps) node.loadRecord(node.child);
  for (int32_t steps = 0; steps < records && node.next != 0; ++steps) node.loadRecord(node.next);
  root.findByTitle("Tasks", 1);
  root.findByTitle("", 1);
  root.findByTitle(node.title, 1);
  NavDatabase::checkLinks(root);
  SharedString title = root.title;
  escapeDisallowedTags(title);
  NavDatabase::close();

  NavDatabase::findByFile(root.file, nav.c_str(), tch.c_str());
  NavDatabase::findByFile("a", nav.c_str(), tch.c_str());
  return 0;
}
