// The message catalog of the run and its texts.
#pragma once

#include "platform/catalog.h"
#include "platform/shared_string.h"

// The message page of a run whose page would pass the response budget, and its default text.
constexpr int pageTooLargeMessage = 42;
constexpr const char* pageTooLargeText = "The page is too large to be shown";

// The catalog that openMessageCatalog opened last; noCatalog before the first open.
extern CatalogDescriptor messageCatalog;

// Opens the catalog that globalConfig.catalogName names as messageCatalog (an open of the same
// name answers the same descriptor).
void openMessageCatalog();

// Text of catalog message `number` of set 1 through messageCatalog, or the default.
SharedString messageText(int number, const SharedString& defaultText);
