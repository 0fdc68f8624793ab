// File streams over the C library, opened without waiting and checked to be regular files,
// with the text-mode line-end rule done here.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/budget.h"

SharedString hostPath(const SharedString& path) {
  SharedString host(path);
  host.translate('\\', '/');
  return host;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = other.stream_;
    mode_ = other.mode_;
    window_ = std::move(other.window_);
    windowStart_ = other.windowStart_;
    windowLength_ = other.windowLength_;
    device_ = other.device_;
    inode_ = other.inode_;
    sizeAtOpen_ = other.sizeAtOpen_;
    other.stream_ = nullptr;
    other.windowLength_ = 0;
  }
  return *this;
}

// O_NONBLOCK keeps the open of a FIFO or device from waiting for its other end; it is cleared
// again once the file is known to be a regular one.
SystemResult openRegularFile(const char* host, int flags, int& descriptor) {
  descriptor = retryOnInterrupt([&] { return open(host, flags | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (descriptor < 0) return lastSystemResult();
  struct stat info;
  SystemResult result = SystemResult::ok;
  if (fstat(descriptor, &info) != 0)
    result = lastSystemResult();
  else if (!S_ISREG(info.st_mode))
    result = SystemResult::notRegular;
  else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
    result = lastSystemResult();
  if (result != SystemResult::ok) {
    ::close(descriptor);
    descriptor = -1;
  }
  return result;
}

SystemResult File::openHost(const char* host, int flags, const char* streamMode, FileMode mode,
                            File& file) {
  file.close();
  int descriptor;
  SystemResult result = openRegularFile(host, flags, descriptor);
  if (result != SystemResult::ok) return result;
  std::FILE* stream = fdopen(descriptor, streamMode);
  if (!stream) {
    result = lastSystemResult();
    ::close(descriptor);
    return result;
  }
  file = File(stream, mode);
  struct stat info;
  if (fstat(descriptor, &info) == 0) {
    file.device_ = uint64_t(info.st_dev);
    file.inode_ = uint64_t(info.st_ino);
    file.sizeAtOpen_ = uint64_t(info.st_size);
  }
  return SystemResult::ok;
}

void File::countRead(size_t bytes) const { countFileBytes(device_, inode_, sizeAtOpen_, bytes); }

SystemResult File::openHostRead(const std::string& hostPath, FileMode mode, File& file) {
  return openHost(hostPath.c_str(), O_RDONLY, "rb", mode, file);
}

File File::openRead(const SharedString& path, FileMode mode) {
  File file;
  openHost(hostPath(path).c_str(), O_RDONLY, "rb", mode, file);
  return file;
}

File File::openUpdate(const SharedString& path) {
  File file;
  openHost(hostPath(path).c_str(), O_RDWR, "r+b", FileMode::binary, file);
  return file;
}

File File::openWrite(const SharedString& path, FileMode mode) {
  File file;
  openHost(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, "wb", mode, file);
  return file;
}

int File::readByte() {
  if (!stream_) return -1;
  int c = std::getc(stream_);
  if (c != EOF) countRead(1);
  if (c == '\r' && mode_ == FileMode::text) {
    int next = std::getc(stream_);
    if (next == '\n') {
      countRead(1);
      return '\n';
    }
    if (next != EOF) std::ungetc(next, stream_);
  }
  return c == EOF ? -1 : c;
}

size_t File::read(char* buffer, size_t count) {
  if (!stream_) return 0;
  if (mode_ == FileMode::binary) {
    size_t got = std::fread(buffer, 1, count, stream_);
    countRead(got);
    return got;
  }
  // Text mode reads a block and folds each CR LF into LF in place; a CR at the end of the
  // block looks at the next byte as readByte does. Every byte read yields at most one byte of
  // the result, so no more is read than the result needs.
  size_t n = 0;  // bytes of the result so far
  while (n < count) {
    size_t got = std::fread(buffer + n, 1, count - n, stream_);
    if (got == 0) break;
    countRead(got);
    size_t end = n + got;
    size_t i = n;  // next byte read that is not yet looked at
    while (i < end) {
      const void* found = std::memchr(buffer + i, '\r', end - i);
      size_t stop = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer) : end;
      if (n != i) std::memmove(buffer + n, buffer + i, stop - i);
      n += stop - i;
      i = stop;
      if (i == end) break;
      char c = '\r';
      if (i + 1 < end) {
        if (buffer[i + 1] == '\n') {
          ++i;  // the LF that follows stands for the pair
          continue;
        }
      } else {
        int next = std::getc(stream_);
        if (next == '\n') {
          c = '\n';
          countRead(1);
        } else if (next != EOF) {
          std::ungetc(next, stream_);
        }
      }
      buffer[n++] = c;
      ++i;
    }
  }
  return n;
}

namespace {

constexpr size_t windowSize = 4096;

}  // namespace

bool File::fillWindow(int64_t offset) {
  windowLength_ = 0;
  if (!window_) window_ = std::make_unique<char[]>(windowSize);
  windowStart_ = offset - offset % static_cast<int64_t>(windowSize);
  if (fseeko(stream_, static_cast<off_t>(windowStart_), SEEK_SET) != 0) return false;
  windowLength_ = std::fread(window_.get(), 1, windowSize, stream_);
  countRead(windowLength_);
  return offset < windowStart_ + static_cast<int64_t>(windowLength_);
}

size_t File::readAt(int64_t offset, char* buffer, size_t count) {
  if (!stream_ || offset < 0) return 0;
  auto holds = [&](int64_t at) {
    return at >= windowStart_ && at < windowStart_ + static_cast<int64_t>(windowLength_);
  };
  size_t n = 0;
  int64_t at = offset;
  while (n < count) {
    if (!holds(at) && !fillWindow(at)) break;
    const char* bytes = window_.get() + (at - windowStart_);
    size_t take = std::min(static_cast<size_t>(windowStart_ + windowLength_ - at), count - n);
    if (mode_ == FileMode::binary) {
      std::memcpy(buffer + n, bytes, take);
      n += take;
      at += static_cast<int64_t>(take);
      continue;
    }
    // Text mode folds CR LF into LF, as read does; a CR looks at the byte after it.
    const void* found = std::memchr(bytes, '\r', take);
    size_t span = found ? static_cast<size_t>(static_cast<const char*>(found) - bytes) : take;
    std::memcpy(buffer + n, bytes, span);
    n += span;
    at += static_cast<int64_t>(span);
    if (!found) continue;
    char c = '\r';
    ++at;
    if ((holds(at) || fillWindow(at)) && window_[static_cast<size_t>(at - windowStart_)] == '\n') {
      c = '\n';
      ++at;
    }
    buffer[n++] = c;
  }
  return n;
}

bool File::readLine(SharedString& line) {
  line = SharedString();
  int c = readByte();
  if (c < 0) return false;
  std::string& bytes = line.raw();
  while (c >= 0 && c != '\n') {
    bytes += static_cast<char>(c);
    c = readByte();
  }
  return true;
}

SystemResult File::readToEnd(std::string& bytes) {
  if (!stream_) return SystemResult::failed;
  char buffer[65536];
  size_t n;
  while ((n = read(buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return std::ferror(stream_) ? SystemResult::failed : SystemResult::ok;
}

bool File::write(const char* data, size_t count) {
  windowLength_ = 0;  // the window may hold the bytes written over
  return stream_ && std::fwrite(data, 1, count, stream_) == count;
}

bool File::seek(int64_t offset, SeekFrom from) {
  if (!stream_) return false;
  int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  return fseeko(stream_, static_cast<off_t>(offset), whence) == 0;
}

int64_t File::tell() { return stream_ ? static_cast<int64_t>(ftello(stream_)) : -1; }

int64_t File::size() {
  struct stat info;
  if (!stream_ || fstat(fileno(stream_), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

void File::close() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
}

bool fileExists(const SharedString& path) {
  struct stat info;
  return stat(hostPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directoryExists(const SharedString& path) {
  struct stat info;
  return stat(hostPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
