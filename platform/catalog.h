// X/Open message catalogs: one descriptor per catalog name, texts by set and number.
#pragma once

#include "platform/shared_string.h"

// A catalog descriptor; `noCatalog` holds no catalog.
using CatalogDescriptor = int;
constexpr CatalogDescriptor noCatalog = -1;

// Opens the catalog of the name (looked up as the C library's catopen does, with flag 0).
// A name already opened answers the descriptor of that open. A failed open answers a
// descriptor that holds no catalog.
CatalogDescriptor openCatalog(const SharedString& name);

// The text of message `number` in `set`, or `defaultText` when the descriptor holds no catalog
// or the catalog lacks the message.
SharedString catalogText(CatalogDescriptor catalog, int set, int number,
                         const SharedString& defaultText);
