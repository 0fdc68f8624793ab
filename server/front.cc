// processRequest, the response step and main's run.
#include "server/front.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/config.h"
#include "platform/console.h"
#include "request/front.h"
#include "request/request.h"
#include "server/dispatch.h"

namespace {

// Exactly CONTENT_LENGTH bytes (a decimal number; anything else counts 0), fewer when the input
// ends first; then each CR LF of what was read becomes LF, as text mode reads it. Folding while
// counting would read past the body and wait for a writer that keeps its end open.
SharedString readPostBody() {
  int64_t length = leadingDecimal(getEnvString("CONTENT_LENGTH"));
  std::string raw;
  char block[65536];
  while (int64_t(raw.size()) < length) {
    size_t wanted = size_t(std::min<int64_t>(length - int64_t(raw.size()), sizeof block));
    size_t got = readStandardInput(block, wanted);
    raw.append(block, got);
    if (got < wanted) break;
  }
  size_t kept = 0;
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] != '\r' || i + 1 == raw.size() || raw[i + 1] != '\n') raw[kept++] = raw[i];
  raw.resize(kept);
  return SharedString(std::move(raw));
}

}  // namespace

SharedString processRequest() {
  SharedString method = getEnvString("REQUEST_METHOD");
  if (argCount >= 2 && method != "CMD_FILE") method = "CMD_LINE";

  SharedString path = getEnvString("PATH_INFO");
  if (method == "CMD_LINE") path = argCount >= 2 ? SharedString(argValues[1]) : SharedString();

  SharedString data;
  if (method == "POST")
    data = readPostBody();
  else if (method == "DEBUG_POST")
    data = getEnvString("POST");
  // Kept as sent: a blank that decoding makes cannot be told from a separator afterwards.
  SharedString sentPath = path;
  SharedString sentData = data;

  for (SharedString* text : {&path, &data}) {
    text->translate('+', ' ');
    text->translate('&', ' ');
  }

  if (data.empty() && path.empty()) {
    Request request;
    request.setMessage(4);
    return std::move(request).finishResponse();
  }

  urlDecode(path);
  urlDecode(data);
  Request request = Request::parse(path, data);
  request.sentParameters = request.pathForm ? sentPath : sentData;
  request.readEnvironment();
  dispatchOperation(request);
  return std::move(request).finishResponse();
}

void runAndPrint() {
  SharedString response = processRequest();
  if (response.empty()) return;
  // Written as a zero-terminated text: up to its first zero byte.
  Output& output = Output::standard();
  output.write(response.c_str(), std::char_traits<char>::length(response.c_str()));
  output.flush();
}

int runProgram(int argc, char** argv) {
  // The program path reaches the configuration in Windows form, so that the edition follows
  // the executable's file name.
  SharedString programPath(argc > 0 && argv[0] ? argv[0] : "");
  programPath.translate('/', '\\');
  globalConfig = Config::resolve(programPath.c_str());
  argCount = argc;
  argValues = argv;
  runAndPrint();
  return exitStatus;
}
