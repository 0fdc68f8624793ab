// Whole requests on arbitrary path and data bytes, served from the sample documentation set:
// decoding, parsing, the host test of addresses, dispatch and the operation's page or streamed
// file. Besides a crash, a response larger than a small multiple of the request and of the bytes
// the run read from files is a finding: the process aborts with the sizes, so that an
// amplification shows here first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "pages/tree_rows.h"
#include "platform/budget.h"
#include "request/front.h"
#include "request/request.h"
#include "server/front.h"

namespace {

// A response may grow each byte of the request and of what it read as much as the program's own
// response budget allows (budgetFactor times, plus budgetAllowance), measured here on its own:
// the bytes the kernel handed the process, and the bytes written.

std::filesystem::path startDirectory;
std::FILE* streamed = nullptr;

// The bytes this process has read through read calls so far (the kernel's count): the files a
// run reads are the difference across it.
size_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  size_t value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

// The request as the run parses it, with every parameter look-up tried on it.
Request parseAsTheRun(const SharedString& path, const SharedString& data) {
  SharedString decodedPath = path, decodedData = data;
  for (SharedString* part : {&decodedPath, &decodedData}) {
    part->translate('+', ' ');
    part->translate('&', ' ');
    urlDecode(*part);
  }
  Request request = Request::parse(decodedPath, decodedData);
  for (const char* name : {"op", "file", "frame", "targetdir", "dirs", "create", ""})
    request.param(name);
  request.rangeParam("dirs");
  wordParam(request.words, "src");
  // The path as an address and the data as the host it is compared with.
  namesRequestHost(path, data);
  return request;
}

// Whether the request may end the process, as the image operation does once it has written the
// image: such an input is parsed but not run. "extract" hands an image member over to it, also
// one that its name finds only after an "m=" anchor is cut off, so any image extension counts.
bool mayEndTheProcess(const Request& request) {
  if (request.opCode == opShowImage) return true;
  if (request.opCode != opExtract) return false;
  SharedString name = lowerCopy(request.file);
  for (const char* extension : {".gif", ".jpg", ".jpeg", ".xbm"})
    if (name.contains(extension)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string site = ZOLV_FUZZ_SITE;
  setenv("HTML_DOC_ROOT", (site + "/doc/").c_str(), 1);
  setenv("SAMPLE_ROOT", (site + "/samples/").c_str(), 1);
  setenv("NLSPATH", (site + "/doc/%N").c_str(), 1);
  // Not this machine: the project copy and the development-environment start refuse at once.
  setenv("REMOTE_ADDR", "192.0.2.1", 1);
  unsetenv("ZOLV_REGISTRY");
  globalConfig = Config::resolve("C:\\fuzz\\qnczolv");
  argCount = 1;
  startDirectory = std::filesystem::current_path();
  // Streamed pages and files go to standard output; a scratch file takes them and counts them.
  streamed = std::freopen(
      (std::filesystem::temp_directory_path() / "zolv-fuzz-request.out").c_str(), "w+", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The first NUL splits the input into the path and the data. The data reaches the program
  // through the environment, which holds no NUL: up to its own first one.
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t split = 0;
  while (split < size && text[split] != '\0') ++split;
  SharedString path(text, split);
  size_t end = split < size ? split + 1 : size;
  while (end < size && text[end] != '\0') ++end;
  SharedString data =
      split < size ? SharedString(text + split + 1, end - split - 1) : SharedString();
  if (mayEndTheProcess(parseAsTheRun(path, data))) return 0;

  setenv("REQUEST_METHOD", "DEBUG_POST", 1);
  setenv("PATH_INFO", path.c_str(), 1);
  setenv("POST", data.c_str(), 1);
  // What a run of its own would start with: the values that belong to the run.
  NavTree::climbPrefix = SharedString();
  NavTree::currentRecord = 0;
  exitStatus = 0;
  std::fflush(stdout);
  std::rewind(streamed);
  size_t readBefore = bytesRead();
  startResponseBudget();
  SharedString response = processRequest();
  stopResponseBudget();
  std::fflush(stdout);
  size_t written = size_t(std::ftell(streamed)) + size_t(response.length());
  size_t read = bytesRead() - readBefore;
  std::filesystem::current_path(startDirectory);

  size_t bound = budgetFactor * (size + read) + budgetAllowance;
  if (written > bound) {
    std::fprintf(stderr, "response of %zu bytes to a request of %zu that read %zu: over %zu\n",
                 written, size, read, bound);
    std::fprintf(stderr, "%.4000s\n", response.c_str());
    std::abort();
  }
  return 0;
}
