// The operation table: op words to codes, and codes to handlers.
#include "request/dispatch.h"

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

struct ExactOpWord {
  const char* word;
  OperationCode code;
};

// Compared whole against the lowered op word, before the prefix rules in operationCode are tried.
const ExactOpWord exactOpWords[] = {
    {"c", opCheckMember},
    {"contract", opContract},
    {"logon", opLogon},
    {"open", opOpen},
    {"select", opSelect},
    {"show", opShow},
    {"showimg", opShowImage},
    {"qcf", opProjectFile},
    {"browse", opBrowse},
    {"copyprj", opCopyProject},
    {"installtutorialfiles", opInstallTutorialFiles},
    {"pdf", opPdf},
};

using Handler = void (*)(Request&);

struct Operation {
  OperationCode code;
  Handler handler;
};

// One row per operation that has a handler.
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

OperationCode operationCode(const SharedString& opWord) {
  // Lowering first makes every comparison below ignore case, so "SHOWIMG" gives opShowImage.
  SharedString word = lowerCopy(opWord);
  for (const ExactOpWord& exact : exactOpWords)
    if (word == exact.word) return exact.code;
  // Prefix rules apply only when no exact word matched: "expandall" gives opExpand.
  if (word.startsWith("expand")) return opExpand;
  if (word.startsWith("extract")) return opExtract;
  // "reframe" counts only after the first letter of one of the op words that can carry it.
  if (word.contains("reframe") && SharedString("bceilopr").contains(word.at(1))) return opReframe;
  return opUnknown;
}

void dispatchOperation(Request& request) {
  // The table is searched row by row, and only the first row with the request's code runs.
  for (const Operation& operation : operations) {
    if (operation.code == request.opCode) {
      operation.handler(request);
      return;
    }
  }
  // Any code without a row, opUnknown among them, ends here instead of in a handler.
  request.target = "content";
  request.setMessage(5, request.words);
}
