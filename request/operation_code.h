// The operation table's words: op words to the codes the dispatch switches on.
#pragma once

#include "platform/shared_string.h"

// The number that the operation table gives an op word.
using OperationCode = int;
constexpr OperationCode opUnknown = 1;
constexpr OperationCode opCheckMember = 3;
constexpr OperationCode opContract = 4;
constexpr OperationCode opExpand = 5;
constexpr OperationCode opLogon = 6;
constexpr OperationCode opOpen = 7;
constexpr OperationCode opSelect = 8;
constexpr OperationCode opShow = 14;
constexpr OperationCode opExtract = 29;
constexpr OperationCode opShowImage = 30;
constexpr OperationCode opProjectFile = 32;
constexpr OperationCode opBrowse = 33;
constexpr OperationCode opCopyProject = 34;
constexpr OperationCode opReframe = 35;
constexpr OperationCode opInstallTutorialFiles = 36;
constexpr OperationCode opPdf = 37;

// The operation code of an op word.
OperationCode operationCode(const SharedString& opWord);
