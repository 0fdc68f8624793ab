// The message catalog of the run and its texts.
#include "request/messages.h"

#include "config/config.h"

CatalogDescriptor messageCatalog = noCatalog;

void openMessageCatalog() { messageCatalog = openCatalog(globalConfig.catalogName); }

SharedString messageText(int number, const SharedString& defaultText) {
  return catalogText(messageCatalog, 1, number, defaultText);
}
