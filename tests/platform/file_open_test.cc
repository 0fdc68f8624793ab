// Opening files: only regular files open, and nothing waits on a FIFO or device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file.h"
#include "tests/support/testing.h"

using testing_support::makeDirectories;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(FileOpen, OnlyRegularFilesOpenAndNoneWaits) {
  TempDir dir;
  writeFile(dir / "plain", "bytes");
  makeDirectories(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const std::pair<std::string, SystemResult> cases[] = {
      {dir / "plain", SystemResult::ok},           {dir / "folder", SystemResult::notRegular},
      {dir / "fifo", SystemResult::notRegular},  // no writer: a blocking open would wait
      {"/dev/null", SystemResult::notRegular},     {dir / "missing", SystemResult::notFound},
      {dir / "plain/below", SystemResult::failed},
  };
  for (const auto& [path, expected] : cases) {
    File file;
    EXPECT_EQ(File::openHostRead(path, FileMode::binary, file), expected) << path;
    EXPECT_EQ(file.isOpen(), expected == SystemResult::ok) << path;
    EXPECT_EQ(File::openRead(SharedString(path), FileMode::text).isOpen(),
              expected == SystemResult::ok)
        << path;
    EXPECT_EQ(File::openUpdate(SharedString(path)).isOpen(), expected == SystemResult::ok) << path;
  }

  // The open file reads as a blocking one would.
  File file;
  ASSERT_EQ(File::openHostRead(dir / "plain", FileMode::binary, file), SystemResult::ok);
  std::string bytes = "kept:";
  EXPECT_EQ(file.readToEnd(bytes), SystemResult::ok);
  EXPECT_EQ(bytes, "kept:bytes");

  // Writing creates a regular file and refuses a FIFO, also one without a reader.
  File created = File::openWrite(SharedString(dir / "new"), FileMode::binary);
  ASSERT_TRUE(created.isOpen());
  EXPECT_TRUE(created.write("x", 1));
  created.close();
  EXPECT_EQ(readFile(dir / "new"), "x");
  EXPECT_FALSE(File::openWrite(SharedString(dir / "fifo"), FileMode::binary).isOpen());
}
