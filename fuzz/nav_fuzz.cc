// The navigation database and the file-name index on arbitrary file bytes: the input is written
// as the .nav file and, whole, also as the .tch file (both in the working directory), then
// opened, walked and searched, and made into tree pages by the expand operation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "pages/expand.h"
#include "pages/tree_builder.h"
#include "platform/file.h"
#include "request/request.h"
#include "store/file_index.h"
#include "store/nav_database.h"

namespace {

void writeBytes(const std::string& path, const uint8_t* bytes, size_t size) {
  File out = File::openWrite(path.c_str(), FileMode::binary);
  out.write(reinterpret_cast<const char*>(bytes), size);
}

// A samples directory with a few files for the sample-folder rows, made once per process.
const std::string& samplesDirectory() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zolv-nav-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::string dir(pattern);
    for (const char* name : {"/a.cpp", "/b.h", "/p.qcf", "/readme.htm"})
      writeBytes(dir + name, reinterpret_cast<const uint8_t*>("x"), 1);
    static const std::string atExit = dir;
    std::atexit([] {
      for (const char* name : {"/a.cpp", "/b.h", "/p.qcf", "/readme.htm"})
        unlink((atExit + name).c_str());
      rmdir(atExit.c_str());
    });
    return dir + "/";
  }();
  return path;
}

// The tree page of one request against the input's database; the working directory is put
// back, since sample folders are listed from inside their directories.
void expand(const SharedString& path) {
  char home[4096];
  if (!getcwd(home, sizeof home)) std::abort();
  Request request = Request::parse(path, SharedString());
  handleExpand(request);
  if (chdir(home) != 0) std::abort();
  if (NavTree::treeRowCount != 0 || NavDatabase::isOpen()) std::abort();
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

  globalConfig.docRoot = SharedString();
  globalConfig.navName = nav;
  globalConfig.tchName = tch;
  globalConfig.samplesDir = samplesDirectory();
  SharedString last = SharedString(std::to_string(records));
  const std::vector<SharedString> paths = {"/w/db/Expand/0/x",
                                           "/w/db/ExpandH/3/dir/page.htm",
                                           "/w/db/ExpandHBant/" + last + "/a/b",
                                           "/w/db/Expand/root/" + root.title,
                                           "/w/db/Expand/fileroot/" + root.file,
                                           "/w/db/Expand/fileroot/" + node.file};
  for (const SharedString& path : paths) expand(path);
  return 0;
}
