// handleCheckMember: the archive check, reported through the exit status only.
#include "pages/check_member.h"

#include "config/config.h"
#include "request/front.h"
#include "store/zip_reader.h"

namespace {

constexpr int checkStatusBase = 213;

}  // namespace

void handleCheckMember(Request& request) {
  request.file = request.file.word(1);
  SharedString archivePath = globalConfig.docRoot + globalConfig.zipName;
  ZipMember member;
  exitStatus = checkStatusBase + ZipReader::extract(archivePath.c_str(), &request.file, member);
  request.target = "noframe";
  request.body = SharedString();
}
