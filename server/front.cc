// processRequest, the response step and main's run.
#include "server/front.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/config.h"
#include "platform/budget.h"
#include "platform/console.h"
#include "request/front.h"
#include "request/messages.h"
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

// The answer to a run whose page would pass the response budget: the page is dropped, one line
// on standard error names the operation, and a message page of its own goes to the frame the
// page was for.
SharedString droppedPage(const Request& request, const PageTooLarge& dropped) {
  // The message page holds no argument, only the catalog's text, which the run has read.
  stopResponseBudget();
  std::string operation;
  SharedString opWord = request.opWord.head(64);
  for (char c : opWord.str()) operation += c > ' ' && c < 127 ? c : '?';
  writeStandardError(globalConfig.baseName.str() + ": the page of the operation \"" + operation +
                     "\" would take " + std::to_string(dropped.size) +
                     " bytes, past its budget of " + std::to_string(dropped.budget) +
                     "; it was dropped\n");
  Request answer;
  answer.target = request.target == "noframe" ? SharedString("content") : request.target;
  answer.setMessageWithDefault(pageTooLargeMessage, pageTooLargeText);
  return std::move(answer).finishResponse();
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
  countRequestBytes(uint64_t(path.length()) + uint64_t(data.length()));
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

  Request request;
  try {
    urlDecode(path);
    urlDecode(data);
    request = Request::parse(path, data);
    request.sentParameters = request.pathForm ? sentPath : sentData;
    request.readEnvironment();
    dispatchOperation(request);
    return std::move(request).finishResponse();
  } catch (const PageTooLarge& dropped) {
    return droppedPage(request, dropped);
  }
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
  // Everything the run reads counts towards its response budget, the registry file too.
  startResponseBudget();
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
