// Buffered file streams, with the text-mode and untranslated modes the program reads in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/result.h"
#include "platform/shared_string.h"

// Turns the program's Windows-form path into the host's: every "\" becomes "/".
SharedString hostPath(const SharedString& path);

enum class FileMode {
  text,    // reading turns CR LF into LF and keeps a lone CR
  binary,  // bytes as they stand
};

enum class SeekFrom { start, current, end };

// One open file stream. Move-only; closes itself when destroyed. Opening never waits: a FIFO or
// a device is opened without blocking, found not to be a regular file and closed again. The
// stream calls (read, write, seek) answer as the C library's streams do: counts and bools.
class File {
 public:
  File() = default;
  ~File() { close(); }
  File(File&& other) noexcept
      : stream_(other.stream_),
        mode_(other.mode_),
        window_(std::move(other.window_)),
        windowStart_(other.windowStart_),
        windowLength_(other.windowLength_),
        device_(other.device_),
        inode_(other.inode_),
        sizeAtOpen_(other.sizeAtOpen_) {
    other.stream_ = nullptr;
    other.windowLength_ = 0;
  }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing regular file for reading. A directory, or anything that is not a regular
  // file, does not open. The path is in Windows form.
  static File openRead(const SharedString& path, FileMode mode);
  // Opens the file at the host path exactly as given for reading into `file`. Answers ok,
  // notFound, denied, notRegular (it opened but is no regular file; it is closed again) or
  // failed.
  static SystemResult openHostRead(const std::string& hostPath, FileMode mode, File& file);
  // Creates or truncates a regular file for writing.
  static File openWrite(const SharedString& path, FileMode mode);
  // Opens an existing regular file for reading and writing in place, without truncating it;
  // bytes are written as they stand.
  static File openUpdate(const SharedString& path);

  bool isOpen() const { return stream_ != nullptr; }
  // Reads up to `count` bytes (text-mode translation applied); answers how many came.
  size_t read(char* buffer, size_t count);
  // Reads one byte, or -1 at the end.
  int readByte();
  // Reads one line up to and without its line feed; false when the input had ended.
  bool readLine(SharedString& line);
  // Appends everything from the current position to the end to `bytes`; failed on a read error.
  SystemResult readToEnd(std::string& bytes);
  // Writes bytes as they stand; answers false on a short write.
  bool write(const char* data, size_t count);
  // Reads up to `count` bytes from byte `offset` as seek(offset) and read(count) would, through
  // a 4 KB window of the file that the next readAt nearby reads from again without a system
  // call. It leaves the stream's own position unspecified: seek before read or readByte.
  size_t readAt(int64_t offset, char* buffer, size_t count);
  bool seek(int64_t offset, SeekFrom from);
  int64_t tell();
  // The size of the file in bytes, or -1.
  int64_t size();
  void close();

 private:
  explicit File(std::FILE* stream, FileMode mode) : stream_(stream), mode_(mode) {}
  // Opens the host path with the open(2) flags as a stream of `streamMode` into `file`.
  static SystemResult openHost(const char* host, int flags, const char* streamMode, FileMode mode,
                               File& file);
  // Makes the window hold the raw bytes around `offset`; false when there are none.
  bool fillWindow(int64_t offset);
  // Counts bytes that came from the file towards the run's response budget.
  void countRead(size_t bytes) const;

  std::FILE* stream_ = nullptr;
  FileMode mode_ = FileMode::binary;
  // Raw bytes windowStart_ to windowStart_ + windowLength_ of the file, for readAt.
  std::unique_ptr<char[]> window_;
  int64_t windowStart_ = 0;
  size_t windowLength_ = 0;
  // The file's identity and size when it was opened, for the response budget's count.
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  uint64_t sizeAtOpen_ = 0;
};

// Opens the host path with the open(2) flags (close-on-exec, and without waiting on a FIFO or
// device) into `descriptor` when it is a regular file. Answers as File::openHostRead does; on
// any failure `descriptor` is -1 and nothing stays open.
SystemResult openRegularFile(const char* host, int flags, int& descriptor);

// Whether a regular file or a directory exists at the Windows-form path.
bool fileExists(const SharedString& path);
bool directoryExists(const SharedString& path);
