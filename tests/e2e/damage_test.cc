// Damaged documentation sets served end to end: several hundred copies of the sample
// documentation set, each with one file cut or with bytes changed in its headers, directory
// entries, records, index cells or links, answered by every operation that reads them under a
// time limit of 2 seconds per request. Every run must end with its defined status and a complete
// response, and read no file outside the directories the run is given.
//
// ZOLV_DAMAGE_COPIES sets the number of copies (default 320, or 96 in a sanitizer build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int defaultCopies = 96;
constexpr bool sanitized = true;
#else
constexpr int defaultCopies = 320;
constexpr bool sanitized = false;
#endif
constexpr int shardCount = 8;
constexpr double requestLimitSeconds = 2.0;
const char* const straceProgram = "/usr/bin/strace";

int copyCount() {
  const char* text = std::getenv("ZOLV_DAMAGE_COPIES");
  return text && *text ? std::atoi(text) : defaultCopies;
}

// The pristine set: the sample documentation set as tools/build-site.sh builds it (archive,
// navigation database and index, PDF file, catalog, samples directory), and the record numbers
// of the nodes the requests name, taken from the builder's record map.
struct DocumentationSet {
  std::map<std::string, std::string> docFiles;  // file name under the root -> bytes
  std::string catalog;                          // qnccgi.cat
  std::string samples;                          // the built samples directory
  std::map<std::string, int> records;           // node title -> record number
  int recordSize = 0;
};

const DocumentationSet& pristineSet() {
  static TempDir built;
  static const DocumentationSet set = [] {
    const std::string source = ZOLV_SOURCE_DIR;
    std::string log;
    if (runCommand({"bash", source + "/tools/build-site.sh", built.path()}, &log) != 0)
      throw std::runtime_error("build-site failed: " + log);
    DocumentationSet made;
    const std::string doc = built / "site/doc";
    for (const char* name : {"qncpp.zip", "qncpp.nav", "qncpp.tch", "quickref.pdf"})
      made.docFiles[name] = readFile(doc + "/" + name);
    made.catalog = doc + "/qnccgi.cat";
    made.samples = built / "site/samples";
    std::string map;
    runCommand({"python3", source + "/tests/tools/navbuild.py", source + "/site/navtree.txt",
                built / "map.nav", "--map"},
               &map);
    std::istringstream lines(map);
    std::string line;
    while (std::getline(lines, line)) {
      size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
      if (second != std::string::npos && line.compare(tab + 1, second - tab - 1, "node") == 0)
        made.records[line.substr(second + 1)] = std::stoi(line.substr(0, tab));
    }
    // The record size from the header's two field lengths (27-30 and 31-34, base 64).
    auto lengthAt = [&](size_t at) {
      static const std::string digits =
          "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()@?";
      int value = 0;
      for (int i = 3; i >= 0; --i) {
        size_t digit = digits.find(made.docFiles["qncpp.nav"][at + size_t(i)]);
        value = value * 64 + int(digit == std::string::npos ? 0 : digit);
      }
      return value;
    };
    int size = 27 + lengthAt(26) + lengthAt(30);
    made.recordSize = (size + 15) / 16 * 16;
    return made;
  }();
  return set;
}

// The base-64 digits of the navigation formats, least significant first, 4 of them.
std::string number64(uint32_t n) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()@?";
  std::string out;
  for (int i = 0; i < 4; ++i, n /= 66) out += digits[n % 66];
  return out;
}

struct Damage {
  std::string file;  // the damaged file under the root
  std::string bytes;
  std::string what;
};

// Changes 1 to 4 bytes in [from, from + length) of `bytes`.
void flipBytes(std::string& bytes, size_t from, size_t length, std::mt19937& random,
               std::ostringstream& what) {
  if (bytes.empty() || from >= bytes.size()) return;
  length = std::max<size_t>(1, std::min(length, bytes.size() - from));
  int flips = 1 + int(random() % 4);
  for (int i = 0; i < flips; ++i) {
    size_t at = from + random() % length;
    char value = random() % 3 == 0 ? char(random() % 256) : char(bytes[at] ^ (1 << (random() % 8)));
    what << " @" << at << "=" << int(static_cast<unsigned char>(value));
    bytes[at] = value;
  }
}

// Copy number `copy` of the set: one file of it damaged in one of 14 ways.
Damage damageFor(int copy) {
  const DocumentationSet& set = pristineSet();
  std::mt19937 random(uint32_t(copy) * 2654435761u + 17);
  std::ostringstream what;
  Damage damage;
  int kind = copy % 14;
  auto take = [&](const char* file) {
    damage.file = file;
    damage.bytes = set.docFiles.at(file);
  };
  std::string& b = damage.bytes;
  switch (kind) {
    case 0: {  // the archive cut short
      take("qncpp.zip");
      size_t length = random() % b.size();
      b.resize(length);
      what << "zip cut to " << length;
      break;
    }
    case 1: {  // its end record
      take("qncpp.zip");
      what << "zip end record";
      flipBytes(b, endRecordOffset(b), 22, random, what);
      break;
    }
    case 2: {  // one central directory entry
      take("qncpp.zip");
      int entries = int(readField16(b, endRecordOffset(b) + 10));
      int n = int(random() % unsigned(entries));
      what << "zip central entry " << n;
      flipBytes(b, centralEntryOffset(b, n), 46 + 12, random, what);
      break;
    }
    case 3: {  // one local header
      take("qncpp.zip");
      int entries = int(readField16(b, endRecordOffset(b) + 10));
      int n = int(random() % unsigned(entries));
      what << "zip local header " << n;
      flipBytes(b, localHeaderOffset(b, n), 30 + 12, random, what);
      break;
    }
    case 4: {  // sizes, offsets and name lengths at their limits
      take("qncpp.zip");
      int entries = int(readField16(b, endRecordOffset(b) + 10));
      int n = int(random() % unsigned(entries));
      size_t entry = centralEntryOffset(b, n);
      const unsigned limits[] = {
          0xffffffffu, 0x7fffffffu, 0x80000000u, unsigned(b.size()), unsigned(b.size()) + 1, 0};
      unsigned value = limits[random() % std::size(limits)];
      switch (random() % 5) {
        case 0:
          writeField32(b, entry + 20, value);
          what << "csize";
          break;
        case 1:
          writeField32(b, entry + 24, value);
          what << "usize";
          break;
        case 2:
          writeField32(b, entry + 42, value);
          what << "local offset";
          break;
        case 3:
          writeField16(b, entry + 28, value & 0xffff);
          what << "name length";
          break;
        default: writeField32(b, endRecordOffset(b) + 16, value); what << "directory offset";
      }
      what << " of entry " << n << " = " << value;
      break;
    }
    case 5: {  // anywhere in the archive
      take("qncpp.zip");
      what << "zip bytes";
      flipBytes(b, 0, b.size(), random, what);
      break;
    }
    case 6: {  // the navigation file cut short
      take("qncpp.nav");
      size_t length = random() % b.size();
      b.resize(length);
      what << "nav cut to " << length;
      break;
    }
    case 7: {  // its header record: field lengths and the record size follow from it
      take("qncpp.nav");
      what << "nav header";
      flipBytes(b, 24, 16, random, what);
      break;
    }
    case 8: {  // one record
      take("qncpp.nav");
      size_t records = b.size() / size_t(set.recordSize);
      size_t record = 1 + random() % (records - 1);
      what << "nav record " << record + 1;
      flipBytes(b, record * size_t(set.recordSize), size_t(set.recordSize), random, what);
      break;
    }
    case 9:
    case 10: {  // links that loop: to the node itself, to a neighbour, or past the end
      take("qncpp.nav");
      uint32_t records = uint32_t(b.size() / size_t(set.recordSize));
      int changes = 1 + int(random() % 3);
      what << "nav links";
      for (int i = 0; i < changes; ++i) {
        uint32_t record = 2 + random() % (records - 1);
        // parent, prior, next, child, file and title continuation
        const size_t positions[] = {2, 6, 10, 14, 18, 22};
        size_t position = positions[random() % 6];
        uint32_t target = random() % 3 == 0   ? record
                          : random() % 2 == 0 ? 2 + random() % (records - 1)
                                              : records + random() % 100000;
        size_t at = size_t(record - 1) * size_t(set.recordSize) + position - 1;
        b.replace(at, 4, number64(target));
        // A continuation link counts only with its flag bit set.
        if (position >= 18) b[size_t(record - 1) * size_t(set.recordSize)] = 'U';
        what << " " << record << ":" << position << "->" << target;
      }
      break;
    }
    case 11: {  // the index cut short
      take("qncpp.tch");
      size_t length = random() % b.size();
      b.resize(length);
      what << "tch cut to " << length;
      break;
    }
    case 12: {  // index cells and list counts that point past the end
      take("qncpp.tch");
      int changes = 1 + int(random() % 8);
      what << "tch cells";
      for (int i = 0; i < changes; ++i) {
        size_t cell = random() % 2 == 0 ? size_t(random() % 256) : 256 + random() % 4;
        uint32_t value = random() % 2 == 0 ? uint32_t(b.size() / 4 + random() % 1000)
                                           : random() % (66u * 66 * 66 * 66);
        if (4 * cell + 4 <= b.size()) b.replace(4 * cell, 4, number64(value));
        what << " " << cell << "->" << value;
      }
      break;
    }
    default: {  // anywhere in the index
      take("qncpp.tch");
      what << "tch bytes";
      flipBytes(b, 0, b.size(), random, what);
    }
  }
  damage.what = "copy " + std::to_string(copy) + ": " + what.str();
  return damage;
}

// The requests run against every copy.
struct Probe {
  Probe(std::string pathInfo, std::string postData = "", std::string referring = "",
        bool check = false)
      : path(std::move(pathInfo)),
        post(std::move(postData)),
        referer(std::move(referring)),
        archiveCheck(check) {}
  std::string path;     // PATH_INFO
  std::string post;     // POST data under DEBUG_POST, when not empty
  std::string referer;  // HTTP_REFERER, when not empty
  bool archiveCheck;    // "c": no output, status 213 to 218
};

const std::vector<Probe>& probes() {
  static const std::vector<Probe> list = [] {
    const std::map<std::string, int>& records = pristineSet().records;
    auto record = [&](const char* title) { return std::to_string(records.at(title)); };
    const std::string overview = record("Overview of tasks"), hello = record("Hello sample");
    const std::string tree = "http://h/cgi-bin/qnczolv/w/db/ExpandH/" + overview + "/x.htm";
    return std::vector<Probe>{
        {"/w/db/Extract/" + overview + "/tasks/overview.htm", "", tree},
        {"/w/db/Extract/0/tasks/newproj.htm"},
        {"/w/db/ExtractN/0/concepts/projects.htm", "",
         "http://h/x/qnczolv.exe/w/db/Extract/0/a.htm"},
        {"/w/db/ExtractS/0/index.htm"},
        {"/w/db/Extract/0/ref/hdr/qnlib.h"},
        {"/w/db/Extract/0/samples/hello/readme.htm", "", tree},
        {"/w/db/Expand/" + overview + "/x"},
        {"/w/db/ExpandHBant/fileroot/tasks/overview.htm"},
        {"/w/db/Expand/root/Tasks"},
        {"/w/db/ExpandH/" + hello + "/samples/hello/readme.htm"},
        {"/w/db/Reframet/" + overview + "/tasks/overview.htm"},
        {"/w/db/Reframer/0/ref/options.htm"},
        {"/w/db/Reframeg/0/tutorial/lesson1.htm"},
        {"/w/db/showimg/0/images/ngdoc.gif"},
        {"/w/db/c/0/tasks/overview.htm", "", "", true},
        {"/w/db/Show/" + hello + "/hello.cpp"},
        {"/w/db/Show/" + hello + "/greeting.hpp$hello"},
        {"/w/db/Show/0/hello.rc$hello/res"},
        {"", "op=pdf file=quickref.pdf"},
    };
  }();
  return list;
}

// Empty when the response is complete: header lines and a page, an image or a PDF file.
std::string responseFault(const Probe& probe, const TimedResult& r) {
  if (r.timedOut) return "no answer within the limit";
  if (!r.errors.empty()) return "standard error: " + r.errors.substr(0, 2000);
  if (probe.archiveCheck) {
    if (r.status < 213 || r.status > 218) return "archive check status " + std::to_string(r.status);
    return r.output.empty() ? "" : "archive check wrote output";
  }
  if (r.status != 0) return "exit status " + std::to_string(r.status);
  const std::string& out = r.output;
  for (const char* header :
       {"Content-Type: application/pdf\r\n\r\n", "Content-type: image/gif\r\n\r\n"})
    if (out.starts_with(header)) return out.size() > std::strlen(header) ? "" : "no file bytes";
  size_t at = 0;
  if (out.starts_with("Window-target: ")) {
    size_t end = out.find("\r\n");
    std::string target = out.substr(15, end == std::string::npos ? 0 : end - 15);
    if (target != "nav" && target != "content" && target != "banner" && target != "_top")
      return "bad target line";
    at = end + 2;
  }
  const std::string html = "Content-Type: text/html\r\n\r\n";
  if (out.compare(at, html.size(), html) != 0) return "no header lines";
  if (out.size() == at + html.size()) return "no page after the header lines";
  return "";
}

// The absolute, lexically normalised form of a path that a traced call named.
std::string absolutePath(const std::string& cwd, const std::string& path) {
  std::filesystem::path p =
      path.starts_with("/") ? std::filesystem::path(path) : std::filesystem::path(cwd) / path;
  return p.lexically_normal().string();
}

// The files and directories named by the traced calls that lie under `base` but outside every
// allowed directory.
std::vector<std::string> readsOutside(const std::string& log, const std::string& start,
                                      const std::string& base,
                                      const std::vector<std::string>& allowed) {
  std::vector<std::string> outside;
  std::string cwd = start;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    size_t open = line.find('"');
    if (open == std::string::npos || line.find("execve(") != std::string::npos) continue;
    size_t close = open + 1;
    std::string path;
    while (close < line.size() && line[close] != '"') {
      if (line[close] == '\\' && close + 1 < line.size()) ++close;
      path += line[close++];
    }
    if (path.empty()) continue;
    std::string absolute = absolutePath(cwd, path);
    if (line.find("chdir(") != std::string::npos && line.find(" = 0") != std::string::npos)
      cwd = absolute;
    if (!absolute.starts_with(base + "/")) continue;
    bool inside = false;
    for (const std::string& dir : allowed)
      inside = inside || absolute == dir || absolute.starts_with(dir + "/");
    if (!inside) outside.push_back(line);
  }
  return outside;
}

class DamageSuite : public ::testing::TestWithParam<int> {};

TEST_P(DamageSuite, EveryOperationAnswersEveryDamagedCopy) {
  const int shard = GetParam();
  // File access is traced where the tracer is installed and allowed to trace.
  static const bool traced =
      access(straceProgram, X_OK) == 0 &&
      runCommand({straceProgram, "-qq", "-o", "/dev/null", "/bin/true"}) == 0;
  TempDir dir;
  const std::string doc = dir / "doc", samples = dir / "samples", work = dir / "work",
                    cat = dir / "cat", trace = dir / "trace.log";
  std::filesystem::copy(pristineSet().samples, samples, std::filesystem::copy_options::recursive);
  writeFile(dir / "secret.txt", "SECRET-OUTSIDE");
  writeFile(dir / "hello.cpp", "SECRET-OUTSIDE");
  makeDirectories(work);
  makeDirectories(cat);
  std::filesystem::copy_file(pristineSet().catalog, cat + "/qnccgi.cat");
  // The edition comes from the program's name, also when the tracer starts it.
  const std::string program = dir / "qnczolv";
  std::filesystem::create_symlink(ZOLV_BINARY, program);
  const std::vector<std::string> allowed = {doc, samples, work, cat, program};

  int copies = copyCount(), runs = 0, faults = 0;
  for (int copy = shard; copy < copies; copy += shardCount) {
    Damage damage = damageFor(copy);
    for (const auto& [name, bytes] : pristineSet().docFiles)
      writeFile(doc + "/" + name, name == damage.file ? damage.bytes : bytes);
    for (size_t p = 0; p < probes().size(); ++p) {
      const Probe& probe = probes()[p];
      // The leak checker does not work under the tracer: a sanitizer build traces every other
      // run and checks the rest for leaks.
      bool tracing = traced && (!sanitized || (size_t(copy) + p) % 2 == 0);
      ProgramRun run;
      run.env = {{"HTML_DOC_ROOT", doc + "/"},
                 {"SAMPLE_ROOT", samples + "/"},
                 {"NLSPATH", cat + "/%N"},
                 {"REQUEST_METHOD", "GET"}};
      if (!probe.path.empty()) run.env["PATH_INFO"] = probe.path;
      if (!probe.post.empty()) {
        run.env["REQUEST_METHOD"] = "DEBUG_POST";
        run.env["POST"] = probe.post;
      }
      if (!probe.referer.empty()) run.env["HTTP_REFERER"] = probe.referer;
      run.workingDirectory = work;
      if (sanitized) {
        // Suppressed by-design buffers are not reported: standard error stays empty.
        const char* leakOptions = std::getenv("LSAN_OPTIONS");
        run.env["LSAN_OPTIONS"] =
            std::string(leakOptions ? leakOptions : "") + ":print_suppressions=0";
      }
      if (tracing) {
        const char* options = std::getenv("ASAN_OPTIONS");
        if (sanitized)
          run.env["ASAN_OPTIONS"] = std::string(options ? options : "") + ":detect_leaks=0";
        run.program = straceProgram;
        run.argv0 = "strace";
        run.args = {"-f", "-qq", "-e", "trace=%file", "-o", trace, program};
      } else {
        run.program = program;
        run.argv0 = program;
      }
      TimedResult r = runProgramWithin(run, requestLimitSeconds);
      ++runs;
      std::string request = probe.path.empty() ? probe.post : probe.path;
      std::string fault = responseFault(probe, r);
      if (!fault.empty()) {
        ++faults;
        ADD_FAILURE() << damage.what << "\n"
                      << request << ": " << fault << "\n"
                      << r.output.substr(0, 600);
      }
      if (r.output.find("SECRET-OUTSIDE") != std::string::npos) {
        ++faults;
        ADD_FAILURE() << damage.what << "\n" << request << ": shows a file outside";
      }
      if (tracing) {
        for (const std::string& line : readsOutside(readFile(trace), work, dir.path(), allowed)) {
          ++faults;
          ADD_FAILURE() << damage.what << "\n" << request << ": reads outside: " << line;
        }
      }
      if (faults > 20) FAIL() << "too many faults";
    }
  }
  RecordProperty("runs", runs);
  std::printf("shard %d: %d runs%s\n", shard, runs, traced ? ", traced" : "");
}

INSTANTIATE_TEST_SUITE_P(Shards, DamageSuite, ::testing::Range(0, shardCount));

}  // namespace
