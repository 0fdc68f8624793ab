// Test archives made by Python's zipfile and Info-ZIP zip, and field access for damaging them.
#include "tests/support/zip_archives.h"

#include <stdexcept>

#include "tests/support/testing.h"

namespace testing_support {

namespace {

// Each byte becomes two lowercase digits, high nibble first, so 0x4b gives "4b"; the hex form lets
// any bytes, NUL included, pass through argv.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Arguments: output path, comment in hex, then name, method letter and data in hex per entry.
const char* const pythonWriter = R"(import sys, zipfile
out, comment = sys.argv[1], bytes.fromhex(sys.argv[2])
with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_STORED) as z:
    args = sys.argv[3:]
    for i in range(0, len(args), 3):
        info = zipfile.ZipInfo(args[i], date_time=(2004, 5, 6, 7, 8, 10))
        info.compress_type = zipfile.ZIP_DEFLATED if args[i + 1] == "d" else zipfile.ZIP_STORED
        z.writestr(info, bytes.fromhex(args[i + 2]))
    z.comment = comment
)";

// The comment bytes reach `zip -z` on its standard input through Python, since runCommand feeds no
// input.
const char* const commentWriter = R"(import subprocess, sys
sys.exit(subprocess.run(["zip", "-q", "-z", sys.argv[1]], input=bytes.fromhex(sys.argv[2])).returncode)
)";

}  // namespace

void writePythonZip(const std::string& path, const std::vector<ZipEntry>& entries,
                    const std::string& comment) {
  // Entries follow as name, method letter and hex data, matching the script's loop over groups of
  // three.
  std::vector<std::string> argv{"python3", "-c", pythonWriter, path, hex(comment)};
  for (const ZipEntry& entry : entries) {
    argv.push_back(entry.name);
    argv.push_back(entry.deflated ? "d" : "s");
    argv.push_back(hex(entry.data));
  }
  if (runCommand(argv) != 0) throw std::runtime_error("python zipfile failed for " + path);
}

// The tool runs inside `directory`, so relative paths in `arguments` resolve there.
void runInfoZip(const std::string& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"zip", "-q"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (runCommand(argv, nullptr, directory) != 0) throw std::runtime_error("zip failed");
}

void setInfoZipComment(const std::string& path, const std::string& comment) {
  if (runCommand({"python3", "-c", commentWriter, path, hex(comment)}) != 0)
    throw std::runtime_error("zip -z failed for " + path);
}

// Fields are little-endian: bytes 0x34 0x12 read as 0x1234; at() throws std::out_of_range past the
// end.
unsigned readField16(const std::string& bytes, size_t offset) {
  return unsigned(static_cast<unsigned char>(bytes.at(offset))) |
         unsigned(static_cast<unsigned char>(bytes.at(offset + 1))) << 8;
}

unsigned readField32(const std::string& bytes, size_t offset) {
  // The low half comes first, so bytes 01 00 02 00 read as 0x00020001.
  return readField16(bytes, offset) | readField16(bytes, offset + 2) << 16;
}

void writeField16(std::string& bytes, size_t offset, unsigned value) {
  bytes.at(offset) = char(value & 0xff);
  bytes.at(offset + 1) = char((value >> 8) & 0xff);
}

void writeField32(std::string& bytes, size_t offset, unsigned value) {
  writeField16(bytes, offset, value & 0xffff);
  writeField16(bytes, offset + 2, value >> 16);
}

size_t endRecordOffset(const std::string& bytes) {
  // The end record fills the last 22 bytes only when the archive comment is empty; with a comment
  // the signature check throws.
  size_t at = bytes.size() - 22;
  if (bytes.compare(at, 4, "PK\x05\x06") != 0) throw std::runtime_error("no end record");
  return at;
}

size_t centralDirectoryOffset(const std::string& bytes) {
  // The 32-bit field at offset 16 of the end record holds where the central directory starts.
  return readField32(bytes, endRecordOffset(bytes) + 16);
}

size_t centralEntryOffset(const std::string& bytes, int n) {
  size_t at = centralDirectoryOffset(bytes);
  // Each central entry is 46 fixed bytes plus its name, extra and comment lengths at 28, 30 and
  // 32; a 5-byte name with neither extra nor comment moves 51 bytes on.
  for (int i = 0; i < n; ++i)
    at += 46 + readField16(bytes, at + 28) + readField16(bytes, at + 30) +
          readField16(bytes, at + 32);
  // The signature check throws when n runs past the last entry.
  if (bytes.compare(at, 4, "PK\x01\x02") != 0) throw std::runtime_error("no such entry");
  return at;
}

size_t localHeaderOffset(const std::string& bytes, int n) {
  // The central entry's 32-bit field at offset 42 holds its local header's offset.
  return readField32(bytes, centralEntryOffset(bytes, n) + 42);
}

}  // namespace testing_support
