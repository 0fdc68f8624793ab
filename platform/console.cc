// Standard streams over the C library; line-end translation is done here, not by the host.
#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

Output& Output::standard() {
  static Output output;
  return output;
}

void Output::write(const char* data, size_t count) {
  // Records the size the caller passed, before any "\r" is added.
  if (writeSizes_) writeSizes_->push_back(count);
  if (sink_) {
    if (!translate_) {
      sink_->append(data, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      if (data[i] == '\n') sink_->push_back('\r');
      sink_->push_back(data[i]);
    }
    return;
  }
  if (!translate_) {
    std::fwrite(data, 1, count, stdout);
    return;
  }
  // Translated through a block of its own, so that a page of thousands of lines goes out in a
  // few large writes rather than two for every line.
  char block[16384];
  size_t used = 0;
  auto put = [&](const char* bytes, size_t length) {
    // Sends out the buffered bytes before a piece that does not fit. This keeps the order when a
    // piece larger than the whole block goes straight to stdout.
    if (used + length > sizeof block) {
      std::fwrite(block, 1, used, stdout);
      used = 0;
    }
    if (length > sizeof block) {
      std::fwrite(bytes, 1, length, stdout);
      return;
    }
    std::memcpy(block + used, bytes, length);
    used += length;
  };
  size_t done = 0;
  // Each "\n" is cut out and replaced by "\r\n". For "a\nb" the calls are put("a"), put("\r\n")
  // and finally put("b").
  while (const void* found = std::memchr(data + done, '\n', count - done)) {
    size_t i = static_cast<size_t>(static_cast<const char*>(found) - data);
    put(data + done, i - done);
    put("\r\n", 2);
    done = i + 1;
  }
  put(data + done, count - done);
  // The block is local, so what it still holds must leave before the call returns.
  std::fwrite(block, 1, used, stdout);
}

void Output::setUntranslated() {
  // Flushes first, so that bytes written before the switch reach stdout ahead of any untranslated
  // ones.
  flush();
  translate_ = false;
}

void Output::flush() {
  // A string sink holds its bytes at once and needs no flush.
  if (!sink_) std::fflush(stdout);
}

size_t readStandardInput(char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(STDIN_FILENO, buffer + done, count - done);
    // A read interrupted by a signal is retried. A zero read is the end of input, and an error
    // also stops the loop with what was read.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

void exitProcess(int status) {
  Output::standard().flush();
  std::fflush(stdout);
  // _exit skips the C library's buffer flushing and exit handlers, so stdout is flushed here
  // first.
  _exit(status);
}

void sleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void writeStandardError(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero write ends the call, and the rest of the text is not written.
    if (n <= 0) return;
    done += size_t(n);
  }
}
