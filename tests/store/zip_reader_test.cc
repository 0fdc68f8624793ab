// ZipReader: archives from Info-ZIP and Python's zipfile, and damaged copies of them.
#include "store/zip_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

namespace {

using namespace testing_support;

// Exercises ZipReader::extract, zipMemberToBuffer and zipMemberToString against archives written
// by Info-ZIP and Python's zipfile, then against cut and byte-altered copies of them. Most tests
// go through extractFrom, which calls extract and gathers the result code, the member's bytes, the
// filled ZipMember and the name as it stands after the call, because the tests expect the lookup
// to lowercase the caller's name in place. Each test writes its archives into its own TempDir.
// DocumentationArchive also swaps globalConfig in SetUp and restores it in TearDown, so one test's
// docRoot and zipName do not leak into the next.
struct Extracted {
  int result = -1;
  std::string data;
  ZipMember member;
  std::string nameAfter;
};

// Copies bytes only on zipOk, taking member.size as the length so that embedded NUL bytes survive;
// on any other code data stays empty.
Extracted extractFrom(const std::string& archive, const std::string& name) {
  Extracted out;
  SharedString member(name);
  out.result = ZipReader::extract(archive.c_str(), &member, out.member);
  if (out.result == zipOk) out.data.assign(out.member.data.get(), size_t(out.member.size));
  // Read back after the call so tests can check the rewritten name, e.g. "images/LOGO.gif" comes
  // back as "images/logo.gif".
  out.nameAfter = member.str();
  return out;
}

// 600 bytes stepping by 7 modulo 256 (i = 37 gives 259, stored as 3), so the page holds NUL and
// high bytes and shows that binary data is copied unchanged.
std::string binaryPage() {
  std::string page;
  for (int i = 0; i < 600; ++i) page += char(i * 7);
  return page;
}

// An Info-ZIP archive with its usual extra fields (longer in the local headers than in the
// central directory), directory entries and an empty member.
class InfoZipArchive : public ::testing::Test {
 protected:
  // "-0" stores every file uncompressed, which the reader needs (compressed members give
  // zipBadMember). Running inside tree with "." keeps the "tree/" prefix out of member names.
  void SetUp() override {
    writeFile(dir / "tree/index.htm", "<html><body>index</body></html>");
    writeFile(dir / "tree/Images/Logo.GIF", binaryPage());
    writeFile(dir / "tree/empty.txt", "");
    writeFile(dir / "tree/one.txt", "x");
    // The explicit length 12 keeps the bytes after the NUL; without it the constructor would stop
    // at "before".
    writeFile(dir / "tree/nul.htm", std::string("before\0after", 12));
    // Gives the archive a directory entry, "emptydir/", which the not-found test looks up.
    makeDirectories(dir / "tree/emptydir");
    runInfoZip(dir / "tree", {"-0", "-r", "../docs.zip", "."});
    archive = dir / "docs.zip";
  }
  TempDir dir;
  std::string archive;
};

TEST_F(InfoZipArchive, ReadsMembersWhateverTheCaseOfEitherSide) {
  Extracted page = extractFrom(archive, "index.htm");
  EXPECT_EQ(page.result, zipOk);
  EXPECT_EQ(page.data, "<html><body>index</body></html>");
  // The reader is expected to put a NUL one past the data, so the buffer also works as a C string.
  EXPECT_EQ(page.member.data[size_t(page.member.size)], '\0');

  // Both sides differ in case from the stored "Images/Logo.GIF", in the directory part and the
  // name part.
  Extracted image = extractFrom(archive, "images/LOGO.gif");
  EXPECT_EQ(image.result, zipOk);
  EXPECT_EQ(image.data, binaryPage());
  EXPECT_EQ(image.nameAfter, "images/logo.gif");
  // With -0 the image bytes sit verbatim in the archive, so the first hit of their first 40 bytes
  // is the file position dataOffset must report.
  EXPECT_EQ(image.member.dataOffset, int32_t(readFile(archive).find(binaryPage().substr(0, 40))));

  EXPECT_EQ(extractFrom(archive, "INDEX.HTM").data, page.data);
  EXPECT_EQ(extractFrom(archive, "one.txt").data, "x");
  EXPECT_EQ(extractFrom(archive, "nul.htm").data, std::string("before\0after", 12));
}

TEST_F(InfoZipArchive, DirectoryEntriesEmptyMembersAndMissingNamesAreNotFound) {
  // Directory entries, the zero-length member, a prefix and a suffix of a real name, the empty
  // name and a real name with a trailing slash must all miss, and localHeaderOffset must stay -1.
  for (const char* name :
       {"emptydir/", "images/", "empty.txt", "index", "ndex.htm", "", "index.htm/"}) {
    Extracted none = extractFrom(archive, name);
    EXPECT_EQ(none.result, zipNoMember) << name;
    EXPECT_EQ(none.member.localHeaderOffset, -1) << name;
  }
}

TEST_F(InfoZipArchive, CommentsOfAnyLengthAreFound) {
  std::string original = readFile(archive);
  for (const std::string& comment :
       std::vector<std::string>{"a", "eighteen bytes....", "nineteen bytes.....",
                                "line one\nline two\n", std::string(200, 'c')}) {
    writeFile(archive, original);
    setInfoZipComment(archive, comment);
    EXPECT_GT(readFile(archive).size(), original.size()) << comment;
    EXPECT_EQ(extractFrom(archive, "index.htm").result, zipOk) << comment;
  }
}

TEST(ZipReader, EndRecordSearch) {
  TempDir dir;
  std::string archive = dir / "c.zip";
  struct Case {
    std::string comment;
    int result;
  };
  // A comment may itself hold an end-record signature; the record whose comment length reaches
  // the end of the file is the real one.
  std::string fakeRecord = std::string("PK\x05\x06", 4) + std::string(12, '\0') +
                           std::string("\xff\xff\xff\x7f", 4) + std::string("\x05\x00", 2);
  // Lengths run from none up to 65535, the most the two-byte comment length field allows. The last
  // two put the fake record before and after other text, so only the real record's comment length
  // leads to the file end.
  const Case cases[] = {
      {"", zipOk},
      {"x", zipOk},
      {std::string(18, 'x'), zipOk},
      {std::string(19, 'x'), zipOk},
      {std::string(38, 'x'), zipOk},
      {std::string(65535, 'x'), zipOk},
      {"tail " + fakeRecord, zipOk},
      {fakeRecord + "tail", zipOk},
  };
  // The message prints the comment size rather than the comment, which can be 65535 bytes long.
  for (const Case& c : cases) {
    writePythonZip(archive, {{"a.htm", "page a"}}, c.comment);
    Extracted got = extractFrom(archive, "a.htm");
    EXPECT_EQ(got.result, c.result) << c.comment.size();
    EXPECT_EQ(got.data, "page a") << c.comment.size();
  }
}

// All three names are stored; the lookup ignores case and takes the first matching central entry,
// so both queries give "first".
TEST(ZipReader, NamesDifferingOnlyInCaseGiveTheFirstInTheDirectory) {
  TempDir dir;
  std::string archive = dir / "case.zip";
  writePythonZip(archive, {{"Page.htm", "first"}, {"page.htm", "second"}, {"PAGE.HTM", "third"}});
  EXPECT_EQ(extractFrom(archive, "page.htm").data, "first");
  EXPECT_EQ(extractFrom(archive, "PAGE.htm").data, "first");
}

// Only ASCII letters fold. 0xa4 differs from 0x84 by 0x20, and 0x5f from 0x7f by 0x20, the case
// distance, so a fold that flipped that bit on any byte would wrongly match these queries.
TEST(ZipReader, OnlyAsciiLettersFoldCase) {
  TempDir dir;
  std::string archive = dir / "bytes.zip";
  writePythonZip(archive, {{"\xc3\x84rger.htm", "umlaut"}, {"x\x7fy.htm", "del"}});
  EXPECT_EQ(extractFrom(archive, "\xc3\x84RGER.HTM").data, "umlaut");
  EXPECT_EQ(extractFrom(archive, "\xc3\xa4rger.htm").result, zipNoMember);
  EXPECT_EQ(extractFrom(archive, "X\x7fY.htm").data, "del");
  EXPECT_EQ(extractFrom(archive, "x\x5fy.htm").result, zipNoMember);
}

// The true flag makes writePythonZip compress packed.htm; the reader must refuse it with no offset
// and no data, while the stored member beside it still reads.
TEST(ZipReader, CompressedMemberIsNotSentAsItsCompressedBytes) {
  TempDir dir;
  std::string archive = dir / "mixed.zip";
  std::string text(5000, 'z');
  writePythonZip(archive, {{"packed.htm", text, true}, {"plain.htm", "plain"}});
  Extracted packed = extractFrom(archive, "packed.htm");
  EXPECT_EQ(packed.result, zipBadMember);
  EXPECT_EQ(packed.member.dataOffset, -1);
  EXPECT_FALSE(packed.member.data);
  EXPECT_EQ(extractFrom(archive, "plain.htm").data, "plain");
}

// Null arguments give zipNullArgument before any file is opened: a.zip does not exist, yet the
// code is not zipCannotOpen. A directory path counts as unopenable.
TEST(ZipReader, ArchivesThatDoNotOpenOrHaveNoEndRecord) {
  TempDir dir;
  ZipMember member;
  SharedString name("a.htm");
  EXPECT_EQ(ZipReader::extract(nullptr, &name, member), zipNullArgument);
  EXPECT_EQ(ZipReader::extract((dir / "a.zip").c_str(), nullptr, member), zipNullArgument);
  EXPECT_EQ(extractFrom(dir / "missing.zip", "a.htm").result, zipCannotOpen);
  EXPECT_EQ(extractFrom(dir.path(), "a.htm").result, zipCannotOpen);

  writePythonZip(dir / "good.zip", {{"a.htm", "page a"}});
  std::string good = readFile(dir / "good.zip");
  // Length 21 is one byte short of the 22-byte minimum end record; the last two cuts remove its
  // final byte, or the whole record and 8 bytes more.
  for (size_t length : {size_t(0), size_t(21), size_t(22), good.size() - 1, good.size() - 30}) {
    writeFile(dir / "cut.zip", good.substr(0, length));
    EXPECT_EQ(extractFrom(dir / "cut.zip", "a.htm").result, zipNoEndRecord) << length;
  }
  std::string bad = good;
  // Offset 16 of the end record holds the central directory offset; a value of 2^31 is expected to
  // reject the record itself, unlike the smaller bad offsets in DamagedArchives.
  writeField32(bad, endRecordOffset(bad) + 16, 0x80000000u);
  writeFile(dir / "bad.zip", bad);
  EXPECT_EQ(extractFrom(dir / "bad.zip", "a.htm").result, zipNoEndRecord);
  // Windows-form paths reach the file too.
  EXPECT_EQ(extractFrom(dir.path() + "\\good.zip", "a.htm").result, zipOk);
}

// Bytes of a good archive changed one field at a time; each damage gives its defined result.
TEST(ZipReader, DamagedArchives) {
  // Central entries use ZIP's layout (compressed size at 20, name length at 28, comment length at
  // 32, local header offset at 42); local headers have method at 8, uncompressed size at 22 and
  // extra length at 28.
  TempDir dir;
  writePythonZip(dir / "good.zip", {{"first.htm", "first page"}, {"second.htm", "second page"}});
  const std::string good = readFile(dir / "good.zip");
  size_t end = endRecordOffset(good);
  size_t central0 = centralEntryOffset(good, 0);
  size_t central1 = centralEntryOffset(good, 1);
  size_t local1 = localHeaderOffset(good, 1);

  // apply receives every record offset; each lambda uses only the one it damages.
  struct Damage {
    const char* what;
    void (*apply)(std::string&, size_t end, size_t central0, size_t central1, size_t local1);
    int result;
  };
  // Damages go from the end record through the second central entry to its local header. Those
  // before the local header are expected to give zipNoMember, since the entry is never reached;
  // those at the header or its data give zipBadMember.
  const Damage damages[] = {
      {"directory offset past the end",
       [](std::string& b, size_t e, size_t, size_t, size_t) {
         // Points the directory 100 bytes past the file end.
         writeField32(b, e + 16, unsigned(b.size()) + 100);
       },
       zipNoMember},
      {"directory offset into the member data",
       [](std::string& b, size_t e, size_t, size_t, size_t) { writeField32(b, e + 16, 40); },
       zipNoMember},
      {"first entry's signature",
       [](std::string& b, size_t, size_t c0, size_t, size_t) { b[c0 + 3] = 9; }, zipNoMember},
      {"first entry's name length past the end",
       [](std::string& b, size_t, size_t c0, size_t, size_t) { writeField16(b, c0 + 28, 0xffff); },
       zipNoMember},
      {"first entry's comment length past the end",
       [](std::string& b, size_t, size_t c0, size_t, size_t) { writeField16(b, c0 + 32, 0xffff); },
       zipNoMember},
      {"compressed size 0",
       [](std::string& b, size_t, size_t, size_t c1, size_t) { writeField32(b, c1 + 20, 0); },
       zipNoMember},
      {"local header offset of 2^31 or more",
       [](std::string& b, size_t, size_t, size_t c1, size_t) {
         // An offset of 2^31 or more is expected to be refused while scanning the directory,
         // whereas the in-range offset below passes and fails at the local header.
         writeField32(b, c1 + 42, 0xfffffff0u);
       },
       zipNoMember},
      {"local header offset past the end",
       [](std::string& b, size_t, size_t, size_t c1, size_t) {
         // Leaves 10 bytes, fewer than the 30-byte fixed part of a local header.
         writeField32(b, c1 + 42, unsigned(b.size()) - 10);
       },
       zipBadMember},
      {"local header signature",
       [](std::string& b, size_t, size_t, size_t, size_t l1) { b[l1] = 'Q'; }, zipBadMember},
      {"member size past the end",
       [](std::string& b, size_t, size_t, size_t, size_t l1) { writeField32(b, l1 + 22, 5000); },
       zipBadMember},
      {"member size near 4 GiB",
       [](std::string& b, size_t, size_t, size_t, size_t l1) {
         // Added to the data offset, this size reaches far past the file end and must not wrap
         // back into it.
         writeField32(b, l1 + 22, 0xfffffff0u);
       },
       zipBadMember},
      {"member size 2^31 - 1",
       [](std::string& b, size_t, size_t, size_t, size_t l1) {
         // The largest positive 32-bit signed value, also past the end.
         writeField32(b, l1 + 22, 0x7fffffffu);
       },
       zipBadMember},
      {"local extra length past the end",
       [](std::string& b, size_t, size_t, size_t, size_t l1) { writeField16(b, l1 + 28, 0xffff); },
       zipBadMember},
      {"compression method",
       [](std::string& b, size_t, size_t, size_t, size_t l1) { writeField16(b, l1 + 8, 8); },
       zipBadMember},
      {"member size smaller: fewer bytes, still read",
       [](std::string& b, size_t, size_t, size_t, size_t l1) { writeField32(b, l1 + 22, 6); },
       zipOk},
  };
  // Each damage starts from a fresh copy, so exactly one field differs from the good archive.
  for (const Damage& damage : damages) {
    std::string bytes = good;
    damage.apply(bytes, end, central0, central1, local1);
    writeFile(dir / "damaged.zip", bytes);
    Extracted got = extractFrom(dir / "damaged.zip", "second.htm");
    EXPECT_EQ(got.result, damage.result) << damage.what;
    // Each failing code carries its own promise: not found leaves no header offset, a bad member
    // leaves no data offset and no buffer.
    if (got.result == zipNoMember) {
      EXPECT_EQ(got.member.localHeaderOffset, -1) << damage.what;
    }
    if (got.result == zipBadMember) {
      EXPECT_EQ(got.member.dataOffset, -1) << damage.what;
      EXPECT_FALSE(got.member.data) << damage.what;
    }
  }
  // damaged.zip still holds the last damage, size 6, so the read gives the first 6 bytes of
  // "second page".
  EXPECT_EQ(extractFrom(dir / "damaged.zip", "second.htm").data, "second");
}

// Every prefix of a good archive, and every single-byte change of its records, answers one of
// the result codes without reading outside the file.
TEST(ZipReader, EveryCutAndEveryChangedByteAnswersACode) {
  TempDir dir;
  writePythonZip(dir / "good.zip", {{"a.htm", "page a"}, {"b.htm", "page b"}}, "note");
  const std::string good = readFile(dir / "good.zip");
  // The comment "note" is 4 bytes, so cuts of 1 to 4 bytes leave the end record whole and must
  // still read. Every shorter prefix must give a code from zipNoEndRecord to zipBadMember, a check
  // that relies on those codes being numbered consecutively.
  for (size_t length = 0; length < good.size(); ++length) {
    writeFile(dir / "cut.zip", good.substr(0, length));
    int result = extractFrom(dir / "cut.zip", "b.htm").result;
    // Only a cut inside the comment leaves the archive readable.
    if (length >= good.size() - 4) {
      EXPECT_EQ(result, zipOk) << length;
    } else {
      EXPECT_TRUE(result >= zipNoEndRecord && result <= zipBadMember) << length;
    }
  }
  // XOR with 0xff changes every byte position, signatures, lengths and data alike; a flipped field
  // may still extract, but never more bytes than the file holds.
  for (size_t at = 0; at < good.size(); ++at) {
    std::string bytes = good;
    bytes[at] = char(bytes[at] ^ 0xff);
    writeFile(dir / "flip.zip", bytes);
    Extracted got = extractFrom(dir / "flip.zip", "b.htm");
    EXPECT_TRUE(got.result >= zipOk && got.result <= zipBadMember) << at;
    if (got.result == zipOk) {
      EXPECT_LE(got.data.size(), good.size()) << at;
    }
  }
}

// docRoot ends in a backslash, so archive() builds a Windows-form path that the reader must
// accept.
class DocumentationArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = globalConfig;
    globalConfig.docRoot = SharedString(dir.path() + "\\");
    globalConfig.zipName = "Docs.zip";
  }
  // Restores the copy taken in SetUp so later tests see the original configuration.
  void TearDown() override { globalConfig = saved; }
  SharedString archive() const { return globalConfig.docRoot + globalConfig.zipName; }
  TempDir dir;
  Config saved;
};

// The buffer keeps the member's full length, while zipMemberToString stops at the first NUL
// ("ab"). A missing member yields the single-character text "4" in both forms, and the name is
// still lowercased.
TEST_F(DocumentationArchive, MemberAsBufferOrAsString) {
  writePythonZip(dir / "Docs.zip", {{"Dir/Page.htm", "<html>page</html>"},
                                    {"nul.htm", std::string("ab\0cd", 5)},
                                    {"one.txt", "7"}});
  SharedString name("dir/PAGE.htm");
  InsertBuffer page = zipMemberToBuffer(archive(), name);
  EXPECT_EQ(std::string(page.text.get(), size_t(page.length)), "<html>page</html>");
  EXPECT_EQ(page.count, 0);
  EXPECT_EQ(page.capacity, 4);
  EXPECT_EQ(name, "dir/page.htm");

  SharedString nul("NUL.htm");
  InsertBuffer withNul = zipMemberToBuffer(archive(), nul);
  EXPECT_EQ(withNul.length, 5);
  EXPECT_EQ(std::string(withNul.text.get(), 5), std::string("ab\0cd", 5));
  EXPECT_EQ(zipMemberToString(archive(), nul), "ab");

  SharedString one("one.txt");
  EXPECT_EQ(zipMemberToBuffer(archive(), one).length, 1);

  SharedString missing("Missing.htm");
  InsertBuffer four = zipMemberToBuffer(archive(), missing);
  EXPECT_EQ(four.length, 1);
  EXPECT_EQ(std::string(four.text.get()), "4");
  EXPECT_EQ(missing, "missing.htm");
  EXPECT_EQ(zipMemberToString(archive(), missing), "4");
}

// A missing archive yields the text "2", and writing the buffer to an Output sends exactly that.
TEST_F(DocumentationArchive, MissingArchiveGivesTheDigitTwo) {
  SharedString name("page.htm");
  InsertBuffer buffer = zipMemberToBuffer(archive(), name);
  EXPECT_EQ(buffer.length, 1);
  EXPECT_EQ(std::string(buffer.text.get()), "2");
  std::string out;
  Output output(&out);
  buffer.write(output);
  EXPECT_EQ(out, "2");
}

}  // namespace
