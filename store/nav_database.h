// The navigation database: the .nav record file, its number codec, record layouts and nodes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file.h"
#include "platform/shared_string.h"

// The 66 digits of the base-64 notation, worth 0 to 65 in this order.
extern const SharedString numberAlphabet;
// The tags that stay markup in a title (in any letter case).
extern const SharedString allowedTitleTags;

// The value of a digit string of numberAlphabet, first character least significant; a character
// outside the alphabet (a blank, say) counts 0, and an empty text is 0.
int32_t decodeNumber64(const SharedString& text);
// The digits of an unsigned number, least significant first, 6 bits a digit, as few digits as
// the value needs and at least one, without padding.
SharedString encodeNumber64(uint32_t n);

// The record layout of one database slot; positions are 1-based within a record.
struct NavLayout {
  int32_t fileLength = 0;
  int32_t titleLength = 0;
  int32_t parentPos = 0;
  int32_t priorPos = 0;
  int32_t nextPos = 0;
  int32_t childPos = 0;
  int32_t levelPos = 0;
  int32_t filePos = 0;
  int32_t titlePos = 0;
  int32_t fileContinuationPos = 0;
  int32_t titleContinuationPos = 0;
  int32_t recordSize = 0;

  constexpr NavLayout() = default;

  // The layout of a database from the text of its header record: the field lengths at
  // positions 27-30 and 31-34 (blanks past the end of the text), the fixed positions, and the
  // record size 27 + both lengths rounded up to a multiple of 16.
  static NavLayout fromHeader(const SharedString& header);
  // The same layout from the two lengths directly; the third number is not used.
  static NavLayout fromLengths(int32_t fileLength, int32_t titleLength, int32_t third);
};

// Flag bits of a record's first byte.
constexpr int32_t nodeInUse = 1;
constexpr int32_t titleContinues = 4;
constexpr int32_t fileContinues = 16;

// One node of the navigation database, a value copied member by member.
struct NavNode {
  int32_t flags = 0;  // the unsigned byte value of the record's first byte
  int32_t slot = 0;   // the navLayouts slot whose layout reads this node
  int32_t record = 0;
  int32_t parent = 0;
  int32_t prior = 0;
  int32_t next = 0;
  int32_t child = 0;
  int32_t titleContinuation = 0;
  int32_t fileContinuation = 0;
  SharedString file;   // with its continuations, stripped of white space at both ends
  SharedString title;  // with its continuations, stripped of white space at both ends
  int32_t level = 0;   // the level character's byte value minus 64

  NavNode() = default;
  explicit NavNode(int32_t slotNumber) : slot(slotNumber) {}
  NavNode(int32_t recordNumber, int32_t slotNumber) : slot(slotNumber), record(recordNumber) {}

  // Reads the node's record through its slot's layout. Answers 1 when it loaded; 0 when the
  // record is 0, cannot be read or lacks nodeInUse (then only `flags` may have changed).
  int32_t load();
  // Appends the title chain and then the file chain to `title` and `file`; called by load.
  // Each continuation record extends one field of one node, so a chain ends at a record that
  // it has read already (a loop) or that another field's chain has read since the open.
  void readContinuations();
  // The record number of the first node whose title equals `title`, searching this node and
  // its following siblings, and with `deep` set their children and deeper on down to level 2;
  // 0 when none. Reads each node of the search at most once per deep flag.
  int32_t findByTitle(const SharedString& title, int32_t deep) const;
  // 0 for n = 0; else sets `record` to n and answers load(). No operation calls it.
  int32_t loadRecord(int32_t n);
  // A new node for the first child, next sibling, prior sibling or parent, in the same slot,
  // loaded when the link is not 0. No operation calls them.
  std::unique_ptr<NavNode> newChild() const;
  std::unique_ptr<NavNode> newNext() const;
  std::unique_ptr<NavNode> newPrior() const;
  std::unique_ptr<NavNode> newParent() const;
};

// The one open navigation file of the process and the layouts of the database slots.
namespace NavDatabase {

constexpr int32_t slotCount = 129;

extern File navFile;             // the open .nav stream, or none
extern SharedString navPath;     // the path given to the last open
extern int32_t firstShownLevel;  // the first level the navigation tree shows; 3 after an open
extern int32_t hiddenRecord;     // a record the tree never shows; -1 after a successful open
extern NavLayout navLayouts[slotCount];  // all zero at start-up; slots 0 to 128

// Opens the .nav file at `path` in text mode (a second attempt after 50 ms), reads its header
// into the slot's layout and answers the root node (record 2), loaded. When the file does not
// open, the root has every number 0 and the title "Could not open database " + path, and no
// file is open. Replaces whatever database was open.
NavNode open(const SharedString& path, int32_t slot);
// Closes the open file; nothing when none is open.
void close();
// Whether a navigation file is open.
bool isOpen();
// The text of record n under the slot's layout: at most recordSize bytes from its offset, cut
// at the first NUL byte; empty for n = 0 or when nothing can be read.
SharedString readRecord(int32_t n, int32_t slot);
// Writes the first recordSize bytes of `text` (padded with blanks when shorter) at the offset
// of record n of the open file. Answers 0 for n = 0 or when the write fails, else 1. No
// operation calls it: the program never writes the database.
int32_t writeRecord(int32_t n, const SharedString& text, int32_t slot);
// Walks the records 2 to 280320 / recordSize of the node's slot and, for every node that
// loads, notes each link that is not 0 and does not load as a line: record number,
// " Parent: ", " Child: ", " Prior: " or " Next: ", the link, a line feed. Answers the lines.
// No operation calls it.
SharedString checkLinks(const NavNode& node);
// The number of records the open file holds under the slot's layout (a short last record
// counts); 0 when none is open. A chain of links followed for more links than this is a loop.
int32_t recordCount(int32_t slot);

}  // namespace NavDatabase

using NavDatabase::navLayouts;

// Turns every "<" of `text` into "&lt;" unless the tag it opens (up to the first ">") is one of
// allowedTitleTags, compared in lower case. Changes the text in place.
void escapeDisallowedTags(SharedString& text);
