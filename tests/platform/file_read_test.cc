// Text-mode block reads against the byte-at-a-time rule: same bytes, same stream position.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/testing.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// The file read to its end by readByte.
std::string byteByByte(const std::string& path) {
  File file = File::openRead(path.c_str(), FileMode::text);
  std::string out;
  for (int c = file.readByte(); c >= 0; c = file.readByte()) out += static_cast<char>(c);
  return out;
}

TEST(FileRead, TextBlocksFoldCrLfAsSingleBytesDo) {
  TempDir dir;
  const std::string cases[] = {"a\r\nb",        "\r\n\r\n",        "x\r",      "\r",      "\r\r\n",
                               "a\rb\r\rc\r\n", "line\r\nend\r\n", "\n\r\n\r", "no ends", "\r\n",
                               "ab\r\n\r\rz"};
  for (const std::string& bytes : cases) {
    std::string path = dir / "t.txt";
    writeFile(path, bytes);
    std::string expected = byteByByte(path);
    for (size_t block = 1; block <= bytes.size() + 1; ++block) {
      File file = File::openRead(path.c_str(), FileMode::text);
      std::string got;
      char buffer[32];
      for (size_t n = file.read(buffer, block); n > 0; n = file.read(buffer, block)) {
        ASSERT_LE(n, block);
        got.append(buffer, n);
        // A short result only comes at the end of the file.
        if (n < block) {
          EXPECT_EQ(file.read(buffer, block), 0u) << "block " << block;
        }
      }
      EXPECT_EQ(got, expected) << "bytes " << testing::PrintToString(bytes) << " block " << block;
    }
  }
}

TEST(FileRead, TextBlockLeavesTheStreamWhereSingleBytesWould) {
  TempDir dir;
  std::string path = dir / "t.txt";
  writeFile(path, "ab\r\ncd\r\nef");
  File blocks = File::openRead(path.c_str(), FileMode::text);
  File bytes = File::openRead(path.c_str(), FileMode::text);
  char buffer[8];
  for (size_t take : {3u, 1u, 2u, 4u}) {
    size_t n = blocks.read(buffer, take);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(bytes.readByte(), static_cast<unsigned char>(buffer[i]));
    }
    EXPECT_EQ(blocks.tell(), bytes.tell()) << "after " << take;
  }
}

}  // namespace

namespace {

// The bytes that seek(offset) and read(count) give.
std::string seekAndRead(File& file, int64_t offset, size_t count) {
  std::string out(count, '\0');
  if (!file.seek(offset, SeekFrom::start)) return "";
  out.resize(file.read(out.data(), count));
  return out;
}

}  // namespace

TEST(FileRead, ReadAtAnswersAsSeekAndReadDo) {
  TempDir dir;
  std::string path = dir / "records";
  // Two windows and a little more, with CR LF pairs, lone CRs and a CR LF across each window
  // boundary (bytes 4095-4096 and 8191-8192), and a CR as the very last byte.
  std::string bytes;
  for (int i = 0; bytes.size() < 8300; ++i)
    bytes += (i % 5 == 0) ? "ab\r\n" : (i % 7 == 0) ? "c\r" : "defg";
  bytes[4095] = '\r';
  bytes[4096] = '\n';
  bytes[8191] = '\r';
  bytes[8192] = '\n';
  bytes += '\r';
  writeFile(path, bytes);
  for (FileMode mode : {FileMode::text, FileMode::binary}) {
    File windowed = File::openRead(path.c_str(), mode);
    File plain = File::openRead(path.c_str(), mode);
    // Forward, backward and across the boundaries, short and long, and past the end.
    const int64_t offsets[] = {0, 4000, 4095, 4096, 100, 8191, 8190, 8300, 8320, 4094, 2, 9000};
    for (int64_t offset : offsets) {
      for (size_t count : {1u, 3u, 192u, 5000u}) {
        std::string expected = seekAndRead(plain, offset, count);
        std::string got(count, '\0');
        got.resize(windowed.readAt(offset, got.data(), count));
        EXPECT_EQ(got, expected) << "offset " << offset << " count " << count << " text "
                                 << (mode == FileMode::text);
      }
    }
  }
}
