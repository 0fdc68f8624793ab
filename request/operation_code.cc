// The operation table's words: op words to codes.
#include "request/operation_code.h"

namespace {

struct ExactOpWord {
  const char* word;
  OperationCode code;
};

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

}  // namespace

OperationCode operationCode(const SharedString& opWord) {
  SharedString word = lowerCopy(opWord);
  for (const ExactOpWord& exact : exactOpWords)
    if (word == exact.word) return exact.code;
  if (word.startsWith("expand")) return opExpand;
  if (word.startsWith("extract")) return opExtract;
  // "reframe" counts only after the first letter of one of the op words that can carry it.
  if (word.contains("reframe") && SharedString("bceilopr").contains(word.at(1))) return opReframe;
  return opUnknown;
}
