// handleExpand without a database name.
#include <gtest/gtest.h>

#include "config/config.h"
#include "pages/expand.h"
#include "request/request.h"

// Points the global configuration at a catalog that does not exist and at a navigation name that
// yields an empty default, then runs handleExpand with no database name; the page must go to the
// content frame as the navigation head plus the catalog-open error. globalConfig is reset at the
// end so later tests start from the default.
TEST(HandleExpand, NoDatabaseNameGivesMessage6InTheContentFrame) {
  globalConfig = Config();
  globalConfig.catalogName = "no-such-catalog.cat";
  globalConfig.navName = ".nav";  // the default name comes out empty
  Request request;
  request.opWord = "Expand";
  handleExpand(request);
  EXPECT_EQ(request.target, "content");
  EXPECT_EQ(request.body,
            "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">"
            "Error - could not open message vatalog no-such-catalog.cat");
  globalConfig = Config();
}
