// Message pages from the catalog, and the escaping of request text put into pages.
#include "config/config.h"
#include "request/front.h"
#include "request/html.h"
#include "request/request.h"

CatalogDescriptor messageCatalog = noCatalog;

SharedString messageText(int number, const SharedString& defaultText) {
  return catalogText(messageCatalog, 1, number, defaultText);
}

SharedString escapeHtml(const SharedString& text) {
  SharedString out;
  for (char c : text.str()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A NUL would end the response where it is written; the replacement character is
      // what a browser shows for it.
      case '\0': out += "&#65533;"; break;
      default: out += c;
    }
  }
  return out;
}

void Request::setMessageWithDefault(int number, const SharedString& defaultText,
                                    const SharedString& arg1, const SharedString& arg2,
                                    const SharedString& arg3, const SharedString& arg4,
                                    const SharedString& arg5, const SharedString& arg6) {
  messageCatalog = openCatalog(globalConfig.catalogName);
  SharedString head = messageText(
      29, "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">");
  SharedString text = messageText(number, defaultText);
  body = text.contains("<html") ? text : head + text;
  const SharedString* args[] = {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6};
  for (int k = 1; k <= 6; ++k) {
    if (args[k - 1]->empty()) continue;
    std::string placeholder = "%" + std::to_string(k);
    body.replace(placeholder, escapeHtml(*args[k - 1]).view());
  }
}

void Request::setMessage(int number, const SharedString& arg1, const SharedString& arg2,
                         const SharedString& arg3, const SharedString& arg4,
                         const SharedString& arg5, const SharedString& arg6) {
  setMessageWithDefault(number,
                        "Error - could not open message vatalog " + globalConfig.catalogName, arg1,
                        arg2, arg3, arg4, arg5, arg6);
}
