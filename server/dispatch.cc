// The dispatch table: one row per operation that has a handler.
#include "server/dispatch.h"

#include "pages/check_member.h"
#include "pages/expand.h"
#include "pages/extract.h"
#include "pages/pdf.h"
#include "pages/reframe.h"
#include "pages/show_image.h"
#include "request/request.h"
#include "samples/browse.h"
#include "samples/copy_project.h"
#include "samples/project_file.h"
#include "samples/show.h"

namespace {

using Handler = void (*)(Request&);

struct Operation {
  OperationCode code;
  Handler handler;
};

// dispatchOperation searches these rows front to back and calls the first whose code matches. The
// reframe row is a lambda without captures, so it converts to the plain Handler pointer while
// fixing handleReframe's second argument to 'o'.
const Operation operations[] = {
    {opPdf, handlePdf},
    {opShowImage, handleShowImage},
    {opCheckMember, handleCheckMember},
    {opExpand, handleExpand},
    {opExtract, handleExtract},
    {opReframe, [](Request& request) { handleReframe(request, 'o'); }},
    {opProjectFile, handleProjectFile},
    {opShow, handleShow},
    {opCopyProject, handleCopyProject},
    {opBrowse, handleBrowse},
};

}  // namespace

void dispatchOperation(Request& request) {
  for (const Operation& operation : operations) {
    if (operation.code == request.opCode) {
      operation.handler(request);
      return;
    }
  }
  // An op code with no row gets message 5 naming the request's words, shown in the content frame.
  request.target = "content";
  request.setMessage(5, request.words);
}
