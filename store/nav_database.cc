// The navigation database: number codec, record layouts, the open file, nodes and title search.
#include "store/nav_database.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/console.h"

namespace {

constexpr char alphabetDigits[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()@?";

// Digit value of every byte: its index in the alphabet, 0 for a byte outside it.
constexpr std::array<uint8_t, 256> digitValues = [] {
  std::array<uint8_t, 256> values{};
  for (int i = 0; alphabetDigits[i] != '\0'; ++i)
    values[static_cast<unsigned char>(alphabetDigits[i])] = static_cast<uint8_t>(i);
  return values;
}();

bool validSlot(int32_t slot) { return slot >= 0 && slot < NavDatabase::slotCount; }

int32_t byteValue(const SharedString& text, int position) {
  return static_cast<unsigned char>(text.at(position));
}

// The 4-character number at a position; positions past the end read as blanks, worth 0.
int32_t numberAt(const SharedString& text, int position) {
  // decodeNumber64 of the four bytes, read in place: this runs six times for every node read.
  uint32_t value = 0;
  for (int i = position + 3; i >= position; --i)
    value = value * 64 + digitValues[static_cast<unsigned char>(text.at(i))];
  return static_cast<int32_t>(value);
}

// A fixed-width field of a record. Past the end of the text it reads as blanks; those blanks are
// only kept when a continuation will be appended, since the joined field is stripped at its
// ends anyway and a damaged header can make the width huge.
SharedString fieldAt(const SharedString& text, int position, int width, bool padded) {
  if (padded) return text.substr(position, width);
  if (width <= 0 || position < 1 || position > text.length()) return SharedString();
  // Without a continuation the field is stripped at both ends anyway: take only what stays.
  return SharedString(trimmedView(
      text.view().substr(static_cast<size_t>(position - 1), static_cast<size_t>(width))));
}

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

SharedString decimal(int32_t n) { return SharedString(std::to_string(n)); }

std::unique_ptr<NavNode> linkedNode(int32_t link, int32_t slot) {
  auto node = std::make_unique<NavNode>(link, slot);
  if (link != 0) node->load();
  return node;
}

}  // namespace

const SharedString numberAlphabet(alphabetDigits);
const SharedString allowedTitleTags(
    "<strong></strong><b></b><em></em><var></var><i></i><tt></tt><samp></samp>");

int32_t decodeNumber64(const SharedString& text) {
  // Unsigned arithmetic: a long digit string wraps instead of overflowing.
  uint32_t value = 0;
  for (int i = text.length(); i >= 1; --i)
    value = value * 64 + digitValues[static_cast<unsigned char>(text.at(i))];
  return static_cast<int32_t>(value);
}

SharedString encodeNumber64(uint32_t n) {
  SharedString digits;
  do {
    digits += alphabetDigits[n & 63];
    n >>= 6;
  } while (n != 0);
  return digits;
}

NavLayout NavLayout::fromHeader(const SharedString& header) {
  return fromLengths(numberAt(header, 27), numberAt(header, 31), numberAt(header, 35));
}

NavLayout NavLayout::fromLengths(int32_t fileLength, int32_t titleLength, int32_t /*third*/) {
  NavLayout layout;
  layout.fileLength = fileLength;
  layout.titleLength = titleLength;
  layout.parentPos = 2;
  layout.priorPos = 6;
  layout.nextPos = 10;
  layout.childPos = 14;
  layout.fileContinuationPos = 18;
  layout.titleContinuationPos = 22;
  layout.levelPos = 26;
  layout.filePos = 27;
  layout.titlePos = clampToInt32(int64_t{27} + fileLength);
  int64_t size = int64_t{27} + fileLength + titleLength;
  size += (16 - size % 16) % 16;  // up to the next multiple of 16 (also for negative sums)
  layout.recordSize = clampToInt32(std::min<int64_t>(size, 0x7ffffff0));
  return layout;
}

namespace NavDatabase {

File navFile;
SharedString navPath;
namespace {
// The size of navFile, taken when it opens: each record read is checked against it, and asking
// the file system for it on every read cost as much as the read itself.
int64_t navFileSize = 0;
}  // namespace
int32_t firstShownLevel = 0;
int32_t hiddenRecord = 0;
NavLayout navLayouts[slotCount];

namespace {

// The owner of each continuation record read since the file opened: the node and the field
// (its flag bit) that the piece extends, and the chain walk that last read it. A sound file
// gives every piece to one field; in a damaged one a piece that another field's chain reaches,
// or that its own chain reaches again, ends that chain. So the fields of all nodes together
// hold no more than the file does.
struct PieceOwner {
  int32_t node;
  int32_t field;
  uint64_t chain;
};
std::unordered_map<int32_t, PieceOwner> pieceOwners;
uint64_t chainsWalked = 0;

// A new walk along one field's chain.
uint64_t startChain() { return ++chainsWalked; }

// Whether record n may extend field `field` of node `node` in chain walk `chain`; notes it so.
bool claimPiece(int32_t n, int32_t node, int32_t field, uint64_t chain) {
  if (n == 0) return false;
  auto [entry, added] = pieceOwners.try_emplace(n, PieceOwner{node, field, chain});
  if (added) return true;
  PieceOwner& owner = entry->second;
  if (owner.node != node || owner.field != field || owner.chain == chain) return false;
  owner.chain = chain;  // the same node loaded again
  return true;
}

}  // namespace

NavNode open(const SharedString& path, int32_t slot) {
  NavNode root(slot);
  close();
  pieceOwners.clear();
  firstShownLevel = 3;
  navPath = path;
  if (validSlot(slot)) {
    navLayouts[slot].recordSize = 128;
    navFile = File::openRead(path, FileMode::text);
    if (!navFile.isOpen()) {
      sleepMilliseconds(50);
      navFile = File::openRead(path, FileMode::text);
    }
  }
  if (!navFile.isOpen()) {
    root.title = "Could not open database " + path;
    return root;
  }
  navFileSize = navFile.size();
  hiddenRecord = -1;
  navLayouts[slot] = NavLayout::fromHeader(readRecord(1, slot));
  root.record = 2;
  root.load();
  return root;
}

void close() { navFile.close(); }

bool isOpen() { return navFile.isOpen(); }

SharedString readRecord(int32_t n, int32_t slot) {
  if (n == 0 || !validSlot(slot) || !navFile.isOpen()) return SharedString();
  int64_t recordSize = navLayouts[slot].recordSize;
  int64_t offset = (int64_t{n} - 1) * recordSize;
  int64_t fileSize = navFileSize;
  if (recordSize <= 0 || offset < 0 || offset >= fileSize) return SharedString();
  // Never more than the file still holds, whatever size a damaged header claims.
  size_t count = static_cast<size_t>(std::min(recordSize, fileSize - offset));
  std::string bytes(count, '\0');
  bytes.resize(navFile.readAt(offset, bytes.data(), count));
  size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  return SharedString(std::move(bytes));
}

int32_t writeRecord(int32_t n, const SharedString& text, int32_t slot) {
  if (n == 0 || !validSlot(slot) || !navFile.isOpen()) return 0;
  int32_t recordSize = navLayouts[slot].recordSize;
  int64_t offset = (int64_t{n} - 1) * recordSize;
  if (recordSize <= 0 || offset < 0) return 0;
  // A stream of its own, since the database is open for reading only.
  File out = File::openUpdate(navPath);
  SharedString bytes = text.substr(1, recordSize);
  bool written = out.isOpen() && out.seek(offset, SeekFrom::start) &&
                 out.write(bytes.data(), static_cast<size_t>(bytes.length()));
  out.close();
  // The reading stream may hold the old bytes in its buffer: open it afresh.
  navFile = File::openRead(navPath, FileMode::text);
  navFileSize = navFile.size();
  pieceOwners.clear();
  return written ? 1 : 0;
}

SharedString checkLinks(const NavNode& node) {
  SharedString lines;
  if (!validSlot(node.slot) || navLayouts[node.slot].recordSize <= 0) return lines;
  int32_t last = 280320 / navLayouts[node.slot].recordSize;
  for (int32_t n = 2; n <= last; ++n) {
    NavNode checked(n, node.slot);
    if (!checked.load()) continue;
    const std::pair<const char*, int32_t> links[] = {{" Parent: ", checked.parent},
                                                     {" Child: ", checked.child},
                                                     {" Prior: ", checked.prior},
                                                     {" Next: ", checked.next}};
    for (const auto& [label, link] : links) {
      NavNode target(link, node.slot);
      if (link != 0 && !target.load()) lines += decimal(n) + label + decimal(link) + "\n";
    }
  }
  return lines;
}

int32_t recordCount(int32_t slot) {
  if (!validSlot(slot) || !navFile.isOpen() || navLayouts[slot].recordSize <= 0) return 0;
  int64_t fileSize = std::max<int64_t>(navFileSize, 0);
  int64_t recordSize = navLayouts[slot].recordSize;
  return clampToInt32((fileSize + recordSize - 1) / recordSize);
}

}  // namespace NavDatabase

int32_t NavNode::load() {
  if (record == 0) return 0;
  SharedString text = NavDatabase::readRecord(record, slot);
  if (text.empty()) return 0;
  flags = byteValue(text, 1);
  if ((flags & nodeInUse) == 0) return 0;
  const NavLayout& layout = navLayouts[slot];
  file = fieldAt(text, layout.filePos, layout.fileLength, (flags & fileContinues) != 0);
  title = fieldAt(text, layout.titlePos, layout.titleLength, (flags & titleContinues) != 0);
  level = byteValue(text, layout.levelPos) - 64;
  parent = numberAt(text, layout.parentPos);
  prior = numberAt(text, layout.priorPos);
  next = numberAt(text, layout.nextPos);
  child = numberAt(text, layout.childPos);
  if ((flags & (titleContinues | fileContinues)) != 0) {
    titleContinuation = numberAt(text, layout.titleContinuationPos);
    fileContinuation = numberAt(text, layout.fileContinuationPos);
    readContinuations();
  }
  file.trim();
  title.trim();
  return 1;
}

void NavNode::readContinuations() {
  auto appendChain = [&](int32_t n, int32_t bit, SharedString& field) {
    for (uint64_t chain = NavDatabase::startChain();
         NavDatabase::claimPiece(n, record, bit, chain);) {
      SharedString text = NavDatabase::readRecord(n, slot);
      if (text.empty()) return;
      field += text.tail(10);
      n = numberAt(text, 6);
      if ((byteValue(text, 1) & bit) == 0) return;
    }
  };
  if ((flags & titleContinues) != 0) appendChain(titleContinuation, titleContinues, title);
  if ((flags & fileContinues) != 0) appendChain(fileContinuation, fileContinues, file);
}

// The search answers the first match in the order of this recursion, on a loaded node x:
//   search(x, deep): level > 2: 0; title matches: x; then the first non-zero of
//     search(next, 0), and with deep set search(child, 0), search(next, 1), search(child, 1).
// A (record, deep) pair always has the same answer within one search, so each pair is searched
// once, on an explicit stack, and asked again it answers from memory. A pair asked while it is
// still being searched lies on a loop of links and answers 0 there.
int32_t NavNode::findByTitle(const SharedString& wanted, int32_t deep) const {
  struct Seen {
    bool matches = false;
    bool tooDeep = false;
    int32_t next = 0;
    int32_t child = 0;
    uint8_t state[2] = {0, 0};  // per deep flag: 0 not asked, 1 searching, 2 answered
    int32_t answer[2] = {0, 0};
  };
  struct Frame {
    Seen* seen;
    int32_t record;
    uint8_t deep;
    uint8_t stage;  // 0 the node itself; 1-4 the sub-searches in order
  };
  enum : uint8_t { notAsked, searching, answered };

  std::unordered_map<int32_t, Seen> seenNodes;  // element addresses stay put as it grows
  auto describe = [&](Seen& seen, const NavNode& node) {
    seen.matches = node.title == wanted;
    seen.tooDeep = node.level > 2;
    seen.next = node.next;
    seen.child = node.child;
  };
  auto seenFor = [&](int32_t link) -> Seen& {
    auto [entry, added] = seenNodes.try_emplace(link);
    if (added) {
      // A link that does not load is searched as a node with no title and no links.
      NavNode node(link, slot);
      node.load();
      describe(entry->second, node);
    }
    return entry->second;
  };

  std::vector<Frame> stack;
  Seen& start = seenNodes[record];
  describe(start, *this);
  start.state[deep ? 1 : 0] = searching;
  stack.push_back({&start, record, static_cast<uint8_t>(deep ? 1 : 0), 0});
  int32_t result = 0;  // the answer of the sub-search that ended last
  while (!stack.empty()) {
    Frame& frame = stack.back();
    Seen& seen = *frame.seen;
    bool done = false;
    int32_t answer = 0;
    if (frame.stage == 0 && (seen.tooDeep || seen.matches)) {
      answer = seen.tooDeep ? 0 : frame.record;
      done = true;
    } else if (frame.stage != 0 && result != 0) {
      answer = result;
      done = true;
    }
    bool pushed = false;
    while (!done && !pushed) {
      ++frame.stage;
      if (frame.stage > 4 || (frame.stage > 1 && frame.deep == 0)) {
        done = true;
        break;
      }
      int32_t link = frame.stage % 2 == 1 ? seen.next : seen.child;
      uint8_t linkDeep = frame.stage >= 3 ? 1 : 0;
      if (link == 0) continue;
      Seen& target = seenFor(link);
      if (target.state[linkDeep] == notAsked) {
        target.state[linkDeep] = searching;
        stack.push_back({&target, link, linkDeep, 0});  // `frame` is not used after this
        pushed = true;
      } else if (target.state[linkDeep] == answered && target.answer[linkDeep] != 0) {
        answer = target.answer[linkDeep];
        done = true;
      }
    }
    if (done) {
      seen.state[frame.deep] = answered;
      seen.answer[frame.deep] = answer;
      result = answer;
      stack.pop_back();
    }
  }
  return result;
}

int32_t NavNode::loadRecord(int32_t n) {
  if (n == 0) return 0;
  record = n;
  return load();
}

std::unique_ptr<NavNode> NavNode::newChild() const { return linkedNode(child, slot); }
std::unique_ptr<NavNode> NavNode::newNext() const { return linkedNode(next, slot); }
std::unique_ptr<NavNode> NavNode::newPrior() const { return linkedNode(prior, slot); }
std::unique_ptr<NavNode> NavNode::newParent() const { return linkedNode(parent, slot); }

void escapeDisallowedTags(SharedString& text) {
  // One pass: the ">" that closes each "<" is found by a search that only moves forward, and
  // only a tag as short as the longest allowed one is compared with the list.
  static const size_t longestAllowed = [] {
    size_t longest = 0;
    std::string_view tags = allowedTitleTags.view();
    for (size_t open = tags.find('<'); open != std::string_view::npos;
         open = tags.find('<', open + 1))
      longest = std::max(longest, tags.find('>', open) - open + 1);
    return longest;
  }();
  std::string_view in = text.view();
  size_t open = in.find('<');
  if (open == std::string_view::npos) return;
  std::string out(in.substr(0, open));
  out.reserve(in.size() + in.size() / 4);
  size_t close = in.find('>', open);
  for (; open < in.size(); ++open) {
    char c = in[open];
    if (c != '<') {
      out += c;
      continue;
    }
    if (close != std::string_view::npos && close < open) close = in.find('>', open);
    bool allowed = false;
    if (close != std::string_view::npos && close - open + 1 <= longestAllowed) {
      SharedString tag(in.substr(open, close - open + 1));
      allowed = allowedTitleTags.contains(tag.lower().view());
    }
    out += allowed ? "<" : "&lt;";
  }
  text = SharedString(std::move(out));
}
