// Damaged documentation sets served end to end: several hundred copies of the sample
// documentation set, each with one file cut or with bytes changed in its headers, directory
// entries, records, index cells or links, with looping links or continuation chains, or with a
// damaged message catalog, answered by every operation that reads them and by requests whose
// values hold the placeholders of later message arguments. Every run must end with its defined
// status and a complete response no larger than a small multiple of what the request and the
// files hold, and read no file outside the directories the run is given (traced on a sample of
// the runs that covers every kind of damage with every request).
//
// ZOLV_DAMAGE_COPIES sets the number of copies (default 320, or 96 in a sanitizer build).
// ZOLV_DAMAGE_SET names a sample set already built by tools/build-site.sh (ctest builds it once
// for all shards); without it the suite builds its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

constexpr bool sanitized = sanitizerBuild;
constexpr int defaultCopies = sanitized ? 96 : 320;
constexpr int shardCount = 8;
constexpr int kindCount = 17;
// Only a guard against a hang: a run takes milliseconds, under the tracer and the sanitizers
// a few tenths of a second.
constexpr double hangGuardSeconds = 30;
// One run in this many is traced, chosen so that each kind of damage meets each request there.
constexpr int traceEvery = 4;
// Faults reported in full, and the count at which a shard gives up.
constexpr int reportedFaults = 20;
constexpr int faultLimit = 150;
const char* const straceProgram = "/usr/bin/strace";

int copyCount() {
  const char* text = std::getenv("ZOLV_DAMAGE_COPIES");
  return text && *text ? std::atoi(text) : defaultCopies;
}

// The pristine set: the sample documentation set as tools/build-site.sh builds it (archive,
// navigation database and index, PDF file, catalog, samples directory), and the record numbers
// of the nodes the requests name, taken from the builder's record map.
struct DocumentationSet {
  std::map<std::string, std::string> files;  // "doc/..." or "cat/qnccgi.cat" -> bytes
  std::string samples;                       // the built samples directory
  size_t samplesBytes = 0;                   // what its files hold
  std::map<std::string, int> records;        // node title -> record number
  std::vector<uint32_t> shownRecords;        // the nodes of the levels the tree page shows
  int recordSize = 0;
};

const DocumentationSet& pristineSet() {
  static TempDir scratch;
  static const DocumentationSet set = [] {
    const std::string source = ZOLV_SOURCE_DIR;
    const char* prebuilt = std::getenv("ZOLV_DAMAGE_SET");
    std::string built = prebuilt && *prebuilt ? prebuilt : scratch.path();
    std::string log;
    if (built == scratch.path() &&
        runCommand({"bash", source + "/tools/build-site.sh", built}, &log) != 0)
      throw std::runtime_error("build-site failed: " + log);
    DocumentationSet made;
    const std::string doc = built + "/site/doc";
    for (const char* name : {"qncpp.zip", "qncpp.nav", "qncpp.tch", "quickref.pdf"})
      made.files[std::string("doc/") + name] = readFile(doc + "/" + name);
    made.files["cat/qnccgi.cat"] = readFile(doc + "/qnccgi.cat");
    for (const auto& [name, bytes] : made.files)
      if (bytes.empty()) throw std::runtime_error("the sample set lacks " + name);
    made.samples = built + "/site/samples";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(made.samples))
      if (entry.is_regular_file()) made.samplesBytes += entry.file_size();
    NavFiles map = buildNavDatabase(scratch.path(), "map", readFile(source + "/site/navtree.txt"));
    std::istringstream lines(map.map);
    std::string line;
    while (std::getline(lines, line)) {
      size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
      if (second != std::string::npos && line.compare(tab + 1, second - tab - 1, "node") == 0)
        made.records[line.substr(second + 1)] = std::stoi(line.substr(0, tab));
    }
    // The record size from the header's two field lengths (27-30 and 31-34, base 64).
    const std::string& nav = made.files["doc/qncpp.nav"];
    auto lengthAt = [&](size_t at) {
      static const std::string digits =
          "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()@?";
      int value = 0;
      for (int i = 3; i >= 0; --i) {
        size_t digit = digits.find(nav[at + size_t(i)]);
        value = value * 64 + int(digit == std::string::npos ? 0 : digit);
      }
      return value;
    };
    int size = 27 + lengthAt(26) + lengthAt(30);
    made.recordSize = (size + 15) / 16 * 16;
    // Nodes in use (flag bit 0) whose level byte (position 26) is the first shown level or deeper.
    for (const auto& [title, record] : made.records) {
      size_t at = size_t(record - 1) * size_t(made.recordSize);
      if ((nav[at] & 1) && nav[at + 25] >= 64 + 3) made.shownRecords.push_back(uint32_t(record));
    }
    return made;
  }();
  return set;
}

// A number in the four base-64 digits of the navigation formats, least significant first.
std::string number64(uint32_t n) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()";
  std::string out;
  for (int i = 0; i < 4; ++i, n /= 64) out += digits[n % 64];
  return out;
}

struct Damage {
  std::string file;  // the damaged file, a key of DocumentationSet::files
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

// Sets the link at `position` (2 parent, 6 prior, 10 next, 14 child, 18 file and 22 title
// continuation) of navigation record `record` to `target`.
void setLink(std::string& nav, uint32_t record, size_t position, uint32_t target) {
  nav.replace(size_t(record - 1) * size_t(pristineSet().recordSize) + position - 1, 4,
              number64(target));
}

// The bytes of navigation record `record`.
std::string recordOf(const std::string& nav, uint32_t record) {
  return nav.substr(size_t(record - 1) * size_t(pristineSet().recordSize),
                    size_t(pristineSet().recordSize));
}

// Copy number `copy` of the set: one file of it damaged in one of kindCount ways.
Damage damageFor(int copy) {
  const DocumentationSet& set = pristineSet();
  std::mt19937 random(uint32_t(copy) * 2654435761u + 17);
  std::ostringstream what;
  Damage damage;
  int kind = copy % kindCount;
  auto take = [&](const char* file) {
    damage.file = file;
    damage.bytes = set.files.at(file);
  };
  std::string& b = damage.bytes;
  const size_t recordSize = size_t(set.recordSize);
  auto shownNode = [&] { return set.shownRecords[random() % set.shownRecords.size()]; };
  switch (kind) {
    case 0: {  // the archive cut short
      take("doc/qncpp.zip");
      size_t length = random() % b.size();
      b.resize(length);
      what << "zip cut to " << length;
      break;
    }
    case 1: {  // its end record
      take("doc/qncpp.zip");
      what << "zip end record";
      flipBytes(b, endRecordOffset(b), 22, random, what);
      break;
    }
    case 2: {  // one central directory entry
      take("doc/qncpp.zip");
      int entries = int(readField16(b, endRecordOffset(b) + 10));
      int n = int(random() % unsigned(entries));
      what << "zip central entry " << n;
      flipBytes(b, centralEntryOffset(b, n), 46 + 12, random, what);
      break;
    }
    case 3: {  // one local header
      take("doc/qncpp.zip");
      int entries = int(readField16(b, endRecordOffset(b) + 10));
      int n = int(random() % unsigned(entries));
      what << "zip local header " << n;
      flipBytes(b, localHeaderOffset(b, n), 30 + 12, random, what);
      break;
    }
    case 4: {  // sizes, offsets and name lengths at their limits
      take("doc/qncpp.zip");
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
      take("doc/qncpp.zip");
      what << "zip bytes";
      flipBytes(b, 0, b.size(), random, what);
      break;
    }
    case 6: {  // the navigation file cut short
      take("doc/qncpp.nav");
      size_t length = random() % b.size();
      b.resize(length);
      what << "nav cut to " << length;
      break;
    }
    case 7: {  // its header record: field lengths and the record size follow from it
      take("doc/qncpp.nav");
      what << "nav header";
      flipBytes(b, 24, 16, random, what);
      break;
    }
    case 8: {  // one record
      take("doc/qncpp.nav");
      size_t records = b.size() / recordSize;
      size_t record = 1 + random() % (records - 1);
      what << "nav record " << record + 1;
      flipBytes(b, record * recordSize, recordSize, random, what);
      break;
    }
    case 9:
    case 10: {  // links that loop: to the node itself, to a neighbour, or past the end
      take("doc/qncpp.nav");
      uint32_t records = uint32_t(b.size() / recordSize);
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
        setLink(b, record, position, target);
        // A continuation link counts only with its flag bit set.
        if (position >= 18) b[size_t(record - 1) * recordSize] = 'U';
        what << " " << record << ":" << position << "->" << target;
      }
      break;
    }
    case 11: {  // the index cut short
      take("doc/qncpp.tch");
      size_t length = random() % b.size();
      b.resize(length);
      what << "tch cut to " << length;
      break;
    }
    case 12: {  // index cells and list counts that point past the end
      take("doc/qncpp.tch");
      int changes = 1 + int(random() % 8);
      what << "tch cells";
      for (int i = 0; i < changes; ++i) {
        size_t cell = random() % 2 == 0 ? size_t(random() % 256) : 256 + random() % 4;
        uint32_t value = random() % 2 == 0 ? uint32_t(b.size() / 4 + random() % 1000)
                                           : random() % (64u * 64 * 64 * 64);
        if (4 * cell + 4 <= b.size()) b.replace(4 * cell, 4, number64(value));
        what << " " << cell << "->" << value;
      }
      break;
    }
    case 13: {  // anywhere in the index
      take("doc/qncpp.tch");
      what << "tch bytes";
      flipBytes(b, 0, b.size(), random, what);
      break;
    }
    case 14: {  // prior, next and parent links that point at each other
      // Records added after the tree, copies of shown nodes, each linked to random ones of
      // them or to itself; the requested nodes and a few others lead into them.
      take("doc/qncpp.nav");
      const uint32_t first = uint32_t(b.size() / recordSize) + 1;
      const uint32_t added = 64 + random() % 257;
      for (uint32_t i = 0; i < added; ++i) {
        b += recordOf(set.files.at("doc/qncpp.nav"), shownNode());
        for (size_t position : {2, 6, 10})
          setLink(b, first + i, position, random() % 4 == 0 ? first + i : first + random() % added);
        setLink(b, first + i, 14, 0);
      }
      what << "nav links looping among " << added << " records from " << first << ":";
      const uint32_t entries[] = {uint32_t(set.records.at("Overview of tasks")),
                                  uint32_t(set.records.at("Hello sample"))};
      int hooks = 1 + int(random() % 4);
      for (int i = 0; i < hooks; ++i) {
        // The first leads a requested node's parent link in: every ancestor walks its siblings.
        uint32_t record = i == 0 ? entries[random() % 2] : shownNode();
        const size_t positions[] = {2, 6, 10};
        size_t position = i == 0 ? 2 : positions[random() % 3];
        uint32_t target = first + random() % added;
        setLink(b, record, position, target);
        what << " " << record << ":" << position << "->" << target;
      }
      break;
    }
    case 15: {  // title continuation chains that all reach one record linked to itself
      // Siblings added after a requested node, each continuing its title into the looping
      // record, as does the node itself.
      take("doc/qncpp.nav");
      const uint32_t first = uint32_t(b.size() / recordSize) + 1;
      const uint32_t added = 64 + random() % 257, loop = first + added;
      const uint32_t anchor =
          uint32_t(set.records.at(random() % 2 ? "Overview of tasks" : "Creating a project"));
      const std::string anchorRecord = recordOf(b, anchor);
      const std::string parent = anchorRecord.substr(1, 4), next = anchorRecord.substr(9, 4);
      for (uint32_t i = 0; i < added; ++i) {
        std::string record = recordOf(set.files.at("doc/qncpp.nav"), shownNode());
        record.replace(1, 4, parent);
        record.replace(5, 4, number64(i == 0 ? anchor : first + i - 1));
        record.replace(9, 4, i + 1 < added ? number64(first + i + 1) : next);
        record.replace(13, 12, number64(0) + number64(0) + number64(loop));
        record[0] = 'E';
        b += record;
      }
      std::string piece = "E" + number64(anchor) + number64(loop) + " looping piece";
      b += piece + std::string(recordSize - piece.size(), ' ');
      setLink(b, anchor, 10, first);
      setLink(b, anchor, 22, loop);
      b[size_t(anchor - 1) * recordSize] = 'E';
      what << "nav title chains of " << anchor << " and " << added << " siblings into " << loop;
      break;
    }
    default: {  // the message catalog: its header's counts and sizes, or cut short
      take("cat/qnccgi.cat");
      const unsigned huge[] = {0xffffffffu, 0x7fffffffu,        0x10000000u,
                               0x01000000u, unsigned(b.size()), unsigned(b.size()) / 4};
      switch (random() % 5) {
        case 0:
          b.replace(4, 4, 4, '\0');
          what << "catalog plane size 0";
          break;
        case 1: {
          unsigned value = huge[random() % std::size(huge)];
          writeField32(b, 4, value);
          what << "catalog plane size " << value;
          break;
        }
        case 2: {
          unsigned value = huge[random() % std::size(huge)];
          writeField32(b, 8, value);
          what << "catalog plane depth " << value;
          break;
        }
        case 3: {
          size_t length = random() % b.size();
          b.resize(length);
          what << "catalog cut to " << length;
          break;
        }
        default: what << "catalog header"; flipBytes(b, 0, 12, random, what);
      }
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
        {"/w/db/Extract/0/tasks/missing.htm"},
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
        // Request values that hold placeholders of later message arguments.
        {"/w/db/qcf/" + repeat("%253", 200) + "/" + repeat("%252", 200) + "$" + repeat("d", 2000)},
        {"", "op=pdf file=" + repeat("%252", 4000)},
    };
  }();
  return list;
}

// The largest response allowed, the program's own response budget: 32 times what the request
// and the files hold, plus 64 KB for the page frame and texts.
size_t responseBound(const Probe& probe, const std::map<std::string, std::string>& files) {
  size_t held =
      pristineSet().samplesBytes + probe.path.size() + probe.post.size() + probe.referer.size();
  for (const auto& [name, bytes] : files) held += bytes.size();
  return 32 * held + 64 * 1024;
}

// Whether standard error holds exactly the one line of a dropped page, and standard output the
// message page that takes its place.
bool droppedPage(const TimedResult& r) {
  const std::string& e = r.errors;
  return e.find('\n') == e.size() - 1 && e.find(": the page of the operation \"") != e.npos &&
         e.ends_with("; it was dropped\n") &&
         r.output.find("<h2>Page too large</h2>") != std::string::npos;
}

// The run of one probe against a set whose catalogs lie under the NLSPATH given, with the
// response cut at the bound of the files given.
ProgramRun probeRun(const Probe& probe, const std::string& doc, const std::string& samples,
                    const std::string& nlsPath, const std::string& work,
                    const std::map<std::string, std::string>& files) {
  ProgramRun run;
  run.env = {{"HTML_DOC_ROOT", doc + "/"},
             {"SAMPLE_ROOT", samples + "/"},
             {"NLSPATH", nlsPath},
             {"REQUEST_METHOD", "GET"}};
  if (!probe.path.empty()) run.env["PATH_INFO"] = probe.path;
  if (!probe.post.empty()) {
    run.env["REQUEST_METHOD"] = "DEBUG_POST";
    run.env["POST"] = probe.post;
  }
  if (!probe.referer.empty()) run.env["HTTP_REFERER"] = probe.referer;
  run.workingDirectory = work;
  run.outputLimit = responseBound(probe, files);
  return run;
}

// Empty when the response is complete: header lines and a page, an image or a PDF file.
std::string responseFault(const Probe& probe, const TimedResult& r) {
  if (r.timedOut) return "no answer within the guard time";
  if (r.outputCut) return "a response larger than the bound";
  if (!r.errors.empty() && !droppedPage(r)) return "standard error: " + r.errors.substr(0, 2000);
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
  // The edition comes from the program's name, also when the tracer starts it.
  const std::string program = dir / "qnczolv";
  std::filesystem::create_symlink(ZOLV_BINARY, program);
  const std::vector<std::string> allowed = {doc, samples, work, cat, program};

  int copies = copyCount(), runs = 0, tracedRuns = 0, faults = 0;
  std::map<int, int> faultsByKind;
  for (int copy = shard; copy < copies; copy += shardCount) {
    Damage damage = damageFor(copy);
    std::map<std::string, std::string> files = pristineSet().files;
    files[damage.file] = damage.bytes;
    for (const auto& [name, bytes] : files) writeFile(dir / name, bytes);
    for (size_t p = 0; p < probes().size(); ++p) {
      const Probe& probe = probes()[p];
      // Every kind of damage meets every request in some traced run. The leak checker does not
      // work under the tracer: a sanitizer build checks the untraced runs for leaks.
      bool tracing = traced && (size_t(copy / kindCount) + p) % traceEvery == 0;
      ProgramRun run = probeRun(probe, doc, samples, cat + "/%N", work, files);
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
      TimedResult r = runProgramWithin(run, hangGuardSeconds);
      ++runs;
      tracedRuns += tracing;
      std::string request = probe.path.empty() ? probe.post : probe.path;
      std::vector<std::string> found;
      std::string fault = responseFault(probe, r);
      if (!fault.empty()) found.push_back(fault + "\n" + r.output.substr(0, 600));
      if (r.output.find("SECRET-OUTSIDE") != std::string::npos)
        found.push_back("shows a file outside");
      if (tracing)
        for (const std::string& line : readsOutside(readFile(trace), work, dir.path(), allowed))
          found.push_back("reads outside: " + line);
      for (const std::string& text : found) {
        if (++faults <= reportedFaults)
          ADD_FAILURE() << damage.what << "\n" << request << ": " << text;
        ++faultsByKind[copy % kindCount];
      }
      if (faults > faultLimit) FAIL() << "too many faults";
    }
  }
  RecordProperty("runs", runs);
  std::printf("shard %d: %d runs, %d traced\n", shard, runs, tracedRuns);
  for (const auto& [kind, count] : faultsByKind)
    std::printf("shard %d: %d faults in copies of kind %d\n", shard, count, kind);
}

INSTANTIATE_TEST_SUITE_P(Shards, DamageSuite, ::testing::Range(0, shardCount));

// Copies of the set whose files are built to repeat what a page multiplies: a frameset member
// that names "hgmain.htm" thousands of times, a member of thousands of frame tags under a
// 16,000-byte name, and navigation records at the largest level whose titles are full of
// "%Database%"; with requests whose values are as long as a request variable allows. Every
// operation on each of them stays within the response budget, whether it answers its page or
// drops it.
struct ShapedCopy {
  std::string what;
  std::map<std::string, std::string> files;  // the set's files, some of them shaped
  std::vector<Probe> probes;                 // requests that reach the shapes
};

std::vector<ShapedCopy> shapedCopies() {
  const DocumentationSet& set = pristineSet();
  static TempDir scratch;
  // The archive's members as they are, the shaped ones added or put in their place; written by
  // Python's zipfile from files, since a member of megabytes does not fit in an argument.
  const std::string copier =
      "import sys, zipfile\n"
      "source, target, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]\n"
      "names = pairs[0::2]\n"
      "with zipfile.ZipFile(source) as a, zipfile.ZipFile(target, 'w') as b:\n"
      "    for info in a.infolist():\n"
      "        if info.filename not in names: b.writestr(info, a.read(info))\n"
      "    for name, path in zip(names, pairs[1::2]):\n"
      "        b.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), open(path, 'rb').read())\n";
  const std::string longName =
      repeat(repeat("d", 250) + "/", 63) + repeat("d", 200) + "/frames.htm";
  writeFile(scratch / "pristine.zip", set.files.at("doc/qncpp.zip"));
  writeFile(scratch / "hgproc.htm",
            "<html><frameset>" + repeat("<frame src=\"hgmain.htm\">", 5000) + "</frameset></html>");
  writeFile(scratch / "frames.htm",
            "<html><frameset>" + repeat("<frame src=\"x.htm\">", 4000) + "</frameset></html>");
  if (runCommand({"python3", "-c", copier, scratch / "pristine.zip", scratch / "shaped.zip",
                  "hgproc.htm", scratch / "hgproc.htm", longName, scratch / "frames.htm"}) != 0)
    throw std::runtime_error("the shaped archive could not be written");

  // The sample tree, and after its last node a folder of records at level 191 whose titles hold
  // "%Database%" three times.
  NavFiles nav = buildNavDatabase(
      scratch.path(), "shaped",
      readFile(std::string(ZOLV_SOURCE_DIR) + "/site/navtree.txt") + "  Shapes | nofile\n" +
          repeat("    T%Database%%Database%%Database% | tasks/overview.htm {level=191}\n", 2000));
  int shapes = 0;
  std::istringstream lines(nav.map);
  for (std::string line; std::getline(lines, line);)
    if (line.ends_with("\tnode\tShapes")) shapes = std::stoi(line);
  const std::string deep = std::to_string(shapes + 1);

  ShapedCopy archive{
      "a frameset naming hgmain.htm 5,000 times, 4,000 frames under a long name",
      set.files,
      {{"/w/db/Reframet/0/tasks/" + repeat("a", 8000) + ".htm"},
       {"/w/db/Extract/0/tasks/overview.htm"},
       {"/w/db/Extract/0/" + longName},
       {"/w/db/ExtractN/0/" + longName, "", "http://h/x/qnczolv.exe/w/db/Extract/0/a.htm"}}};
  archive.files["doc/qncpp.zip"] = readFile(scratch / "shaped.zip");
  ShapedCopy records{"2,000 records at level 191 with titles of %Database%",
                     set.files,
                     {{"/w/" + repeat("%00", 64) + "/ExpandH/" + deep + "/x"},
                      {"/w/" + repeat("%22", 40000) + "/Expand/" + deep + "/x"},
                      {"", "op=ExpandH file=x frame=" + repeat("%22", 40000)},
                      {"/w/db/Extract/" + deep + "/tasks/overview.htm", "",
                       "http://h/cgi-bin/qnczolv/w/db/ExpandH/" + deep + "/x.htm"}}};
  records.files["doc/qncpp.nav"] = readFile(nav.nav);
  records.files["doc/qncpp.tch"] = readFile(nav.tch);
  // Values as long as a request variable holds (128 KB): a path and a posted body.
  ShapedCopy requests{"the sample set, requests as long as a variable allows",
                      set.files,
                      {{"/w/db/Expand/root/" + repeat("%Database%", 12000)},
                       {"/w/db/Reframet/0/" + repeat("hgmain.htm/", 11000)},
                       {"", "op=qcf file=" + repeat("%253", 30000) + "$hello"}}};
  return {archive, records, requests};
}

TEST(ShapedFiles, EveryOperationStaysWithinTheBudget) {
  TempDir dir;
  const std::string doc = dir / "doc", samples = dir / "samples", work = dir / "work",
                    cat = dir / "cat";
  std::filesystem::copy(pristineSet().samples, samples, std::filesystem::copy_options::recursive);
  makeDirectories(work);
  const std::string program = dir / "qnczolv";
  std::filesystem::create_symlink(ZOLV_BINARY, program);
  int faults = 0;
  for (const ShapedCopy& copy : shapedCopies()) {
    for (const auto& [name, bytes] : copy.files) writeFile(dir / name, bytes);
    std::vector<Probe> all = probes();
    all.insert(all.end(), copy.probes.begin(), copy.probes.end());
    for (const Probe& probe : all) {
      ProgramRun run = probeRun(probe, doc, samples, cat + "/%N", work, copy.files);
      run.program = program;
      run.argv0 = program;
      std::string fault = responseFault(probe, runProgramWithin(run, hangGuardSeconds));
      if (!fault.empty() && ++faults <= reportedFaults)
        ADD_FAILURE() << copy.what << "\n"
                      << (probe.path.empty() ? probe.post : probe.path).substr(0, 300) << ": "
                      << fault.substr(0, 600);
    }
  }
  EXPECT_EQ(faults, 0);
}

// The catalog replaced while the requests run: another thread puts the pristine catalog and
// damaged copies of it in its place in turn, renamed over it or rewritten in place in small
// blocks, and every run still ends with its defined status and a complete response.
TEST(CatalogReplacedDuringRuns, EveryOperationAnswers) {
  constexpr int rounds = sanitized ? 3 : 12;
  TempDir dir;
  const std::string doc = dir / "doc", samples = dir / "samples", work = dir / "work",
                    catalog = dir / "cat/qnccgi.cat";
  std::filesystem::copy(pristineSet().samples, samples, std::filesystem::copy_options::recursive);
  for (const auto& [name, bytes] : pristineSet().files) writeFile(dir / name, bytes);
  makeDirectories(work);
  const std::string program = dir / "qnczolv";
  std::filesystem::create_symlink(ZOLV_BINARY, program);
  std::vector<std::string> versions;
  for (int copy = kindCount - 1; versions.size() < 16; copy += kindCount) {
    versions.push_back(pristineSet().files.at("cat/qnccgi.cat"));
    versions.push_back(damageFor(copy).bytes);
  }

  std::atomic<bool> stop = false;
  std::thread replacing([&] {
    for (size_t round = 0; !stop; ++round) {
      const std::string& bytes = versions[round % versions.size()];
      if (round / versions.size() % 2 == 0) {
        writeFile(catalog + ".part", bytes);
        std::filesystem::rename(catalog + ".part", catalog);
        continue;
      }
      std::ofstream out(catalog, std::ios::binary | std::ios::trunc);
      for (size_t at = 0; at < bytes.size(); at += 512)
        out.write(bytes.data() + at, std::streamsize(std::min<size_t>(512, bytes.size() - at)))
            .flush();
    }
  });
  int faults = 0;
  for (int round = 0; round < rounds; ++round)
    for (const Probe& probe : probes()) {
      ProgramRun run = probeRun(probe, doc, samples, dir / "cat/%N", work, pristineSet().files);
      run.program = program;
      run.argv0 = program;
      std::string fault = responseFault(probe, runProgramWithin(run, hangGuardSeconds));
      if (!fault.empty() && ++faults <= reportedFaults)
        ADD_FAILURE() << (probe.path.empty() ? probe.post : probe.path) << ": " << fault;
    }
  stop = true;
  replacing.join();
  EXPECT_EQ(faults, 0);
}

}  // namespace
