// Test archives made by the real tools: Python's zipfile and Info-ZIP zip.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflated = false;  // ZIP_DEFLATED in place of ZIP_STORED
};

// Writes `path` with Python's zipfile, the entries in the given order, with the archive
// comment. Throws when Python fails.
void writePythonZip(const std::string& path, const std::vector<ZipEntry>& entries,
                    const std::string& comment = "");

// Runs Info-ZIP `zip` with `arguments` in `directory` (for example {"-0", "-r", "out.zip",
// "."}). Throws when it fails.
void runInfoZip(const std::string& directory, const std::vector<std::string>& arguments);

// Sets the archive comment of `path` with `zip -z`, which reads it from standard input.
void setInfoZipComment(const std::string& path, const std::string& comment);

// Little-endian fields of archive bytes, for damaging an archive inside a test.
unsigned readField32(const std::string& bytes, size_t offset);
unsigned readField16(const std::string& bytes, size_t offset);
void writeField32(std::string& bytes, size_t offset, unsigned value);
void writeField16(std::string& bytes, size_t offset, unsigned value);

// Offsets inside an archive without a comment: its end record, its central directory, and the
// local header of the central directory's n-th entry (0-based).
size_t endRecordOffset(const std::string& bytes);
size_t centralDirectoryOffset(const std::string& bytes);
size_t centralEntryOffset(const std::string& bytes, int n);
size_t localHeaderOffset(const std::string& bytes, int n);

}  // namespace testing_support
