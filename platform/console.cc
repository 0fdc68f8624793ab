// Standard streams over the C library; line-end translation is done here, not by the host.
#include "platform/console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

Output& Output::standard() {
  static Output output;
  return output;
}

void Output::write(const char* data, size_t count) {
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
  size_t done = 0;
  while (const void* found = std::memchr(data + done, '\n', count - done)) {
    size_t i = static_cast<size_t>(static_cast<const char*>(found) - data);
    std::fwrite(data + done, 1, i - done, stdout);
    std::fwrite("\r\n", 1, 2, stdout);
    done = i + 1;
  }
  std::fwrite(data + done, 1, count - done, stdout);
}

void Output::setUntranslated() {
  flush();
  translate_ = false;
}

void Output::flush() {
  if (!sink_) std::fflush(stdout);
}

int readStandardInputChar() {
  int c = std::getchar();
  if (c == '\r') {
    int next = std::getchar();
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, stdin);
  }
  return c == EOF ? -1 : c;
}

void exitProcess(int status) {
  Output::standard().flush();
  std::fflush(stdout);
  _exit(status);
}

void sleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
