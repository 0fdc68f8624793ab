// Reading stored members of the documentation archive by name, never decompressing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/shared_string.h"
#include "store/insert_buffer.h"

// Fixed-width numbers of the archive's records, from the first byte of the field.
inline uint32_t readLittleEndian16(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}
inline uint32_t readLittleEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}
// Used for the record signatures only: the first byte most significant.
inline uint32_t readBigEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

// The outcome of one extraction. Callers start from a value-initialised record.
struct ZipMember {
  int32_t size = 0;               // the member's size, from its local header
  std::unique_ptr<char[]> data;   // size bytes and one byte more, set to NUL
  int32_t localHeaderOffset = 0;  // as the central directory gives it; -1 when not found
  int32_t dataOffset = 0;         // offset of the member's first byte; -1 when unreadable
};

// Result codes of ZipReader::extract.
constexpr int zipOk = 0;
constexpr int zipNullArgument = 1;
constexpr int zipCannotOpen = 2;
constexpr int zipNoEndRecord = 3;
constexpr int zipNoMember = 4;
constexpr int zipBadMember = 5;

namespace ZipReader {

// Reads the stored member `name` of the archive at the Windows-form `archivePath` into
// `member`. The whole name, a NUL byte included, is matched without regard to the case of
// 'A'-'Z' and is lower-cased in place. Answers 0 when read; 1 for a null argument; 2 when the
// archive does not open; 3 when it has no end record; 4 when the member is not in its central
// directory; 5 when the member's local header is bad, it is not stored uncompressed, or its
// bytes do not lie inside the archive. The archive is closed again before this returns.
int extract(const char* archivePath, SharedString* name, ZipMember& member);

}  // namespace ZipReader

// The member `name` of the archive at the Windows-form `archivePath` as a buffer with no
// insertions, or the one-digit result code ("1" to "5") as a text of length 1. Lower-cases the
// caller's `name` in place.
InsertBuffer zipMemberToBuffer(const SharedString& archivePath, SharedString& name);

// The text that zipMemberToBuffer gives for `name`, up to its first NUL byte. Lower-cases the
// caller's `name` in place.
SharedString zipMemberToString(const SharedString& archivePath, SharedString& name);
