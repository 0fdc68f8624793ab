// Standard input and output of the console process, with their line-end modes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An output byte stream: standard output, or a string that tests read back. In text mode every
// "\n" leaves as "\r\n"; untranslated mode writes the bytes as they stand.
class Output {
 public:
  // The process's standard output; starts in text mode.
  static Output& standard();
  // A stream into `sink`, starting untranslated; `writeSizes` (optional) receives the size of
  // every write call.
  explicit Output(std::string* sink, std::vector<size_t>* writeSizes = nullptr)
      : sink_(sink), writeSizes_(writeSizes), translate_(false) {}

  void write(const char* data, size_t count);
  void write(const std::string& text) { write(text.data(), text.size()); }
  // Switches to untranslated mode; what was written before leaves first.
  void setUntranslated();
  bool translating() const { return translate_; }
  void flush();

 private:
  Output() = default;
  std::string* sink_ = nullptr;
  std::vector<size_t>* writeSizes_ = nullptr;
  bool translate_ = true;
};

// Reads up to `count` bytes of standard input as they stand, untranslated; answers how many,
// fewer only at its end.
size_t readStandardInput(char* buffer, size_t count);

// Writes the text to standard error as it stands, unbuffered.
void writeStandardError(const std::string& text);

// Ends the process at once with the status, after flushing standard output.
[[noreturn]] void exitProcess(int status);

// Sleeps the given number of milliseconds.
void sleepMilliseconds(int milliseconds);
