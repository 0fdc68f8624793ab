// Catalogs through catopen/catgets; the open descriptors are kept by name.
#include "platform/catalog.h"

#include <nl_types.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct OpenCatalogs {
  std::map<std::string, CatalogDescriptor> byName;
  std::vector<nl_catd> handles;
};

OpenCatalogs& openCatalogs() {
  static OpenCatalogs catalogs;
  return catalogs;
}

}  // namespace

CatalogDescriptor openCatalog(const SharedString& name) {
  OpenCatalogs& catalogs = openCatalogs();
  auto found = catalogs.byName.find(name.str());
  nl_catd failed = reinterpret_cast<nl_catd>(-1);
  if (found != catalogs.byName.end()) {
    // An open that failed earlier is tried again: the catalog may have appeared since.
    nl_catd& handle = catalogs.handles[static_cast<size_t>(found->second)];
    if (handle == failed) handle = catopen(name.c_str(), 0);
    return found->second;
  }
  nl_catd handle = catopen(name.c_str(), 0);
  // A failed open still gets a descriptor of its own, which answers every default.
  CatalogDescriptor descriptor = static_cast<CatalogDescriptor>(catalogs.handles.size());
  catalogs.handles.push_back(handle);
  catalogs.byName.emplace(name.str(), descriptor);
  return descriptor;
}

SharedString catalogText(CatalogDescriptor catalog, int set, int number,
                         const SharedString& defaultText) {
  OpenCatalogs& catalogs = openCatalogs();
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.handles.size()) return defaultText;
  nl_catd handle = catalogs.handles[static_cast<size_t>(catalog)];
  if (handle == reinterpret_cast<nl_catd>(-1)) return defaultText;
  const char* text = catgets(handle, set, number, defaultText.c_str());
  return text ? SharedString(text) : defaultText;
}
