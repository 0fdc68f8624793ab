// The source viewer: finds the sample file by the "$" part or the navigation record, keeps the
// path under the samples directory, and wraps text files into a plain-text page.
#include "samples/show.h"

#include "config/config.h"
#include "platform/file.h"
#include "request/html.h"
#include "request/path_part.h"
#include "request/request.h"
#include "store/nav_database.h"

namespace {

// The node word as a record number; a number beyond the 32-bit range names no record.
int32_t recordNumberOf(const SharedString& word) {
  int64_t value = leadingDecimal(word);
  return (value > INT32_MAX || value < -INT32_MAX) ? 0 : static_cast<int32_t>(value);
}

SharedString readWhole(File& file) {
  std::string bytes;
  char buffer[65536];
  for (size_t got; (got = file.read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return SharedString(std::move(bytes));
}

}  // namespace

int isDisplayableText(const SharedString& text) {
  if (text.empty()) return 0;
  for (char c : text.str()) {
    if (c == '\n' || c == '\r' || c == '\t') continue;
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return 0;
  }
  return 1;
}

void handleShow(Request& request) {
  request.target = request.refererGiven ? "content" : "";

  SharedString directory;
  int dollar = request.file.find('$');
  if (dollar != 0) {
    directory = request.file.tail(dollar + 1);
    request.file = request.file.head(dollar - 1);
  } else {
    NavNode root =
        NavDatabase::open(globalConfig.docRoot + globalConfig.navName, request.databaseSlot);
    NavNode node(recordNumberOf(request.node), root.slot);
    node.load();
    directory = node.file;
  }
  if (directory.startsWith("~")) directory = directory.tail(2);

  SharedString relative = directory + "\\" + request.file;
  SharedString path = globalConfig.samplesDir + relative;
  // Without a samples directory an empty directory part would leave "\" + file, an absolute
  // path.
  bool absolute = globalConfig.samplesDir.empty() && directory.empty();
  File source;
  if (isConfinedPart(directory) && isConfinedPart(request.file) && !absolute)
    source = File::openRead(path, FileMode::text);
  if (!source.isOpen()) {
    request.setMessage(9, path);
    return;
  }

  request.body = readWhole(source);
  SharedString extension;
  int dot = request.file.findLast('.');
  if (dot != 0) extension = lowerCopy(request.file.tail(dot));
  if (!request.body.empty() && extension != ".htm" && extension != ".html") {
    if (isDisplayableText(request.body))
      request.body = "<html><head><title>" + escapeHtml(request.file) +
                     "</title></head><body bgcolor=\"#FFFFFF\"><plaintext>" + request.body;
    else
      request.setMessage(11, path);
  }
  if (request.body.empty()) request.setMessage(10, path);
}
