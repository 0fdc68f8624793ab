// handleShowImage: the content type by extension, the member's bytes, and the end of the run.
#include "pages/show_image.h"

#include <string>

#include "config/config.h"
#include "platform/console.h"
#include "store/zip_reader.h"

namespace {

// The image type sent for a file's extension; anything unknown is sent as a GIF.
const char* imageType(const SharedString& file) {
  int dot = file.findLast('.');
  SharedString extension = lowerCopy(dot ? file.tail(dot + 1) : file);
  if (extension == "jpg") return "jpeg";
  if (extension == "xbm") return "x-xbitmap";
  return "gif";
}

}  // namespace

SharedString traceMessage(const SharedString& text) { return text; }

void handleShowImage(Request& request) {
  const char* type = imageType(request.file);
  InsertBuffer image = zipMemberToBuffer(globalConfig.docRoot + globalConfig.zipName, request.file);

  Output& output = Output::standard();
  output.write(std::string("Content-type: image/") + type + "\n\n");
  output.setUntranslated();
  output.write(image.text.get(), size_t(image.length));
  traceMessage("Wrote " + request.file + ": " + SharedString(std::to_string(image.length)) +
               " bytes");
  output.flush();
  exitProcess(0);
}
