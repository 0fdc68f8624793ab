// X/Open message catalogs: one descriptor per catalog name, texts by set and number.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_string.h"

// A catalog descriptor; `noCatalog` holds no catalog.
using CatalogDescriptor = int;
constexpr CatalogDescriptor noCatalog = -1;

// Opens the catalog of the name, found as the C library's catopen finds it with flag 0 (see
// catalogSearchPaths). The file is opened without waiting, must be a regular file, and is read
// once; bytes that do not pass isSoundCatalog count as a missing catalog, whose lookups answer
// their defaults. The texts are looked up in the bytes read, so that a file rewritten or
// replaced afterwards changes nothing for this descriptor. A name already opened answers the
// descriptor of that open; an open that failed is tried again. A failed open answers a
// descriptor that holds no catalog.
CatalogDescriptor openCatalog(const SharedString& name);

// The text of message `number` in `set` (sets count from 1), as findCatalogText finds it in the
// bytes of the open, or `defaultText` when the descriptor holds no catalog or the catalog lacks
// the message.
SharedString catalogText(CatalogDescriptor catalog, int set, int number,
                         const SharedString& defaultText);

// The paths that catopen(name, 0) tries, in its order: the name itself when it holds a "/";
// otherwise each entry of `nlspath` followed by the C library's own entries under
// /usr/share/locale, with %N the name, %L the locale `lang` ("C" when null or empty), %l, %t
// and %c its language, territory and code set, %% a percent sign, and an empty entry standing
// for the bare name. An entry with an unknown % sequence is passed over. The first path that
// opens is the catalog, whatever it turns out to be.
std::vector<std::string> catalogSearchPaths(const std::string& name, const char* nlspath,
                                            const char* lang);

// Whether the bytes form a catalog that findCatalogText (and catopen and catgets) read only
// inside of: the header's sizes give two lookup tables that lie inside the bytes, and every
// entry in use names a text that ends with a zero byte inside them.
bool isSoundCatalog(std::string_view bytes);

// The text of message `number` in `set` (sets count from 1) of catalog bytes that passed
// isSoundCatalog, found as catgets finds it: up to the zero byte that ends it, empty for a
// message with an empty text, and none when the catalog lacks the message. Bytes that were not
// checked are read only inside of too.
std::optional<std::string_view> findCatalogText(std::string_view bytes, int set, int number);
