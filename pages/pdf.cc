// handlePdf: confining the requested name to the documentation root and copying the file.
#include "pages/pdf.h"

#include "config/config.h"
#include "platform/console.h"
#include "platform/file.h"
#include "request/path_part.h"

namespace {

// The file passes through one block, never whole. At 64 KB (a pipe's capacity) the copy makes
// 16 times fewer read and write calls than at 4 KB; the bytes sent are the same.
constexpr size_t copyBlockSize = 64 * 1024;

}  // namespace

void handlePdf(Request& request) {
  SharedString name = request.param("file");
  SharedString path = globalConfig.docRoot + name;
  File pdf;
  if (isConfinedPart(name)) pdf = File::openRead(path, FileMode::binary);
  if (!pdf.isOpen()) {
    request.setMessage(15, request.file, path);
    return;
  }

  Output& output = Output::standard();
  output.write("Content-Type: application/pdf\n\n");
  output.setUntranslated();
  char block[copyBlockSize];
  for (size_t got = pdf.read(block, sizeof block); got > 0; got = pdf.read(block, sizeof block))
    output.write(block, got);
  output.flush();
  pdf.close();
  request.body = SharedString();
  request.target = "noframe";
}
