// The stored-zip reader: end record, central directory scan, local header, member bytes.
#include "store/zip_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"

namespace ZipReader {
namespace {

constexpr uint32_t endRecordSignature = 0x504b0506;
constexpr uint32_t centralEntrySignature = 0x504b0102;
constexpr uint32_t localHeaderSignature = 0x504b0304;

constexpr int64_t endRecordSize = 22;
constexpr int64_t centralEntrySize = 46;
constexpr int64_t localHeaderSize = 30;
constexpr int64_t maxCommentLength = 65535;
constexpr int64_t largestOffset = INT32_MAX;  // offsets and sizes are signed 32-bit numbers

// The archive of the current extraction, open only inside ZipReader::extract.
File zipFile;
int64_t zipFileSize = 0;
// Offset of the central directory that findEnd found for the current extraction.
int32_t zipCentralDirectory = 0;

bool readExactly(unsigned char* buffer, int64_t count) {
  return zipFile.read(reinterpret_cast<char*>(buffer), size_t(count)) == size_t(count);
}

// The central directory offset of an end record, or -1 when it does not fit a signed 32-bit
// number.
int32_t directoryOffsetOf(const unsigned char* endRecord) {
  uint32_t offset = readLittleEndian32(endRecord + 16);
  return offset > uint32_t(largestOffset) ? -1 : int32_t(offset);
}

// The central directory offset of zipFile, or -1. The end record lies 22 bytes plus its
// comment before the end; the comment may hold anything, so the search runs back one byte at a
// time and prefers a record whose comment length reaches exactly to the end of the file.
int32_t findEnd() {
  if (zipFileSize < endRecordSize) return -1;

  // The usual archive has no comment: its end record is the last 22 bytes.
  unsigned char last[endRecordSize];
  if (!zipFile.seek(zipFileSize - endRecordSize, SeekFrom::start) ||
      !readExactly(last, endRecordSize))
    return -1;
  if (readBigEndian32(last) == endRecordSignature && readLittleEndian16(last + 20) == 0)
    return directoryOffsetOf(last);

  int64_t span = std::min(zipFileSize, maxCommentLength + endRecordSize);
  std::vector<unsigned char> tail(static_cast<size_t>(span));
  if (!zipFile.seek(zipFileSize - span, SeekFrom::start) || !readExactly(tail.data(), span))
    return -1;
  int64_t first = -1;
  for (int64_t at = span - endRecordSize; at >= 0; --at) {
    const unsigned char* record = tail.data() + at;
    if (readBigEndian32(record) != endRecordSignature) continue;
    if (first < 0) first = at;
    if (at + endRecordSize + int64_t(readLittleEndian16(record + 20)) == span)
      return directoryOffsetOf(record);
  }
  return first < 0 ? -1 : directoryOffsetOf(tail.data() + first);
}

// The local header offset of the entry named `name`, or -1; zipFile then stands at that
// header. The whole name is compared, a NUL byte included, so that a name cut at a NUL never
// finds the shorter member. Lower-cases the name in place.
int32_t findEntry(SharedString& name) {
  int64_t position = zipCentralDirectory;
  if (!zipFile.seek(position, SeekFrom::start)) return -1;

  size_t wantedLength = name.view().size();
  for (size_t i = 0; i < wantedLength; ++i) name.raw()[i] = lowerChar(name.raw()[i]);
  std::string_view wanted = name.view();

  std::vector<char> variable;
  for (;;) {
    // The scan ends at the first record that is not a central directory entry: normally the
    // end record.
    unsigned char entry[centralEntrySize];
    if (position + centralEntrySize > zipFileSize || !readExactly(entry, centralEntrySize))
      return -1;
    if (readBigEndian32(entry) != centralEntrySignature) return -1;
    uint32_t compressedSize = readLittleEndian32(entry + 20);
    uint32_t nameLength = readLittleEndian16(entry + 28);
    int64_t variableLength =
        int64_t(nameLength) + readLittleEndian16(entry + 30) + readLittleEndian16(entry + 32);
    uint32_t localHeader = readLittleEndian32(entry + 42);
    position += centralEntrySize;
    if (position + variableLength > zipFileSize) return -1;
    variable.resize(size_t(variableLength));
    if (zipFile.read(variable.data(), variable.size()) != variable.size()) return -1;
    position += variableLength;

    if (compressedSize == 0 || nameLength != wantedLength) continue;
    bool same = true;
    for (size_t i = 0; i < wantedLength && same; ++i) same = lowerChar(variable[i]) == wanted[i];
    if (!same) continue;
    if (localHeader > uint32_t(largestOffset)) return -1;
    if (!zipFile.seek(int64_t(localHeader), SeekFrom::start)) return -1;
    return int32_t(localHeader);
  }
}

// Reads the local header at the current position of zipFile and then the member's bytes into
// `member`. Answers the offset of the member's first byte, or -1. Only stored members whose
// bytes lie inside the archive are read, and nothing is allocated for any other.
int32_t readLocalEntry(ZipMember& member) {
  int64_t position = zipFile.tell();
  unsigned char header[localHeaderSize];
  if (position < 0 || position + localHeaderSize > zipFileSize ||
      !readExactly(header, localHeaderSize))
    return -1;
  if (readBigEndian32(header) != localHeaderSignature) return -1;
  uint32_t method = readLittleEndian16(header + 8);
  uint32_t size = readLittleEndian32(header + 22);
  member.size = int32_t(size);
  // A compressed member's bytes are not its text; the reader never decompresses.
  if (method != 0) return -1;
  int64_t dataOffset = position + localHeaderSize + int64_t(readLittleEndian16(header + 26)) +
                       int64_t(readLittleEndian16(header + 28));
  if (size > uint32_t(largestOffset) || dataOffset > largestOffset ||
      dataOffset + int64_t(size) > zipFileSize)
    return -1;
  if (!zipFile.seek(dataOffset, SeekFrom::start)) return -1;

  auto data = std::make_unique<char[]>(size_t(size) + 1);
  if (zipFile.read(data.get(), size_t(size)) != size_t(size)) return -1;
  data[size_t(size)] = '\0';
  member.data = std::move(data);
  return int32_t(dataOffset);
}

}  // namespace

int extract(const char* archivePath, SharedString* name, ZipMember& member) {
  if (!archivePath || !name) return zipNullArgument;
  zipFile = File::openRead(archivePath, FileMode::binary);
  if (!zipFile.isOpen()) return zipCannotOpen;
  zipFileSize = zipFile.size();

  int result = zipOk;
  zipCentralDirectory = findEnd();
  if (zipCentralDirectory < 0) {
    result = zipNoEndRecord;
  } else {
    member.localHeaderOffset = findEntry(*name);
    if (member.localHeaderOffset < 0) {
      result = zipNoMember;
    } else {
      member.dataOffset = readLocalEntry(member);
      if (member.dataOffset < 0) result = zipBadMember;
    }
  }
  zipFile.close();
  return result;
}

}  // namespace ZipReader

InsertBuffer zipMemberToBuffer(const SharedString& archivePath, SharedString& name) {
  ZipMember member;
  int result = ZipReader::extract(archivePath.c_str(), &name, member);
  InsertBuffer buffer;
  if (result == zipOk)
    buffer.init(std::move(member.data), member.size);
  else
    buffer.initCopy(SharedString(std::to_string(result)));
  return buffer;
}

SharedString zipMemberToString(const SharedString& archivePath, SharedString& name) {
  InsertBuffer buffer = zipMemberToBuffer(archivePath, name);
  return SharedString(buffer.text.get());
}
