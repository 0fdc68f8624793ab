// processRequest, the response step and main's run.
#include "server/run.h"

#include <string>
#include <utility>

#include "config/config.h"
#include "platform/console.h"
#include "request/front.h"
#include "request/request.h"
#include "server/dispatch.h"

SharedString processRequest() {
  SharedString path, data;
  readRequest(path, data);

  if (data.empty() && path.empty()) {
    Request request;
    request.setMessage(4);
    return std::move(request).finishResponse();
  }

  urlDecode(path);
  urlDecode(data);
  Request request = Request::parse(path, data);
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
