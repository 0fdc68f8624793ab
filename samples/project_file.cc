// The project-file page: catalog message 22 for a sample project, with the refresh or the sync
// icon that brings the navigation tree to the project's node.
#include "samples/project_file.h"

#include "config/config.h"
#include "request/html.h"
#include "request/request.h"

void handleProjectFile(Request& request) {
  // A "\" of the request path separates words for the parser but is no level of the URL.
  int depth = request.file.count('/') - request.backslashCount + 2;
  request.target = "content";
  SharedString wholeFile = request.file;

  SharedString directory;
  if (int dollar = request.file.find('$'); dollar != 0) {
    directory = request.file.tail(dollar + 1);
    request.file = request.file.head(dollar - 1);
  }

  SharedString prefix = climbLevels(depth);

  request.setMessage(22, request.file, request.node, directory, prefix + "Extract/0/", prefix);

  SharedString treeLink =
      prefix + "ExpandH/" + escapeHtml(request.node) + "/" + escapeHtml(wholeFile) + "#hl\"";
  SharedString& body = request.body;
  if (globalConfig.notMsie == 1) {
    SharedString refresh = "<head><meta http-equiv=\"Refresh\" content=\"1;url=" + treeLink + ">";
    body.replace("<head>", refresh.view());
  } else if (int bodyTag = body.find("<body"); bodyTag != 0) {
    int close = body.find('>', bodyTag);
    if (close == 0) return;
    SharedString icon = "><a href=\"" + treeLink +
                        " target=\"nav\"><img align=right border=0 src=\"" + prefix +
                        "Extract/0/images/ngsynch.gif\"></a>";
    body.replaceAt(close, 1, icon.view());
  }
}
