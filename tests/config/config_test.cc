// Edition, program name and the edition's file names from the program path.
#include "config/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// One program path with every name Config::resolve should derive from it; the edition is never
// compared with config.edition but decides which of the three global edition flags must be 1.
struct EditionCase {
  const char* path;
  const char* programFile;
  const char* baseName;
  Edition edition;
  const char* catalog;
  const char* zip;
  const char* nav;
  const char* tch;
};

}  // namespace

// Unsets HTTP_USER_AGENT so every resolve in the loop sees the same environment, whatever an
// earlier test or the shell left set.
TEST(ConfigResolve, EditionAndFileNamesFollowTheProgramName) {
  unsetenv("HTTP_USER_AGENT");
  // The program file is lower-cased ('QNCZOLV.EXE' gives 'qnczolv.exe'), yet a known edition's
  // names keep a leading capital ('Qnczolv.exe' gives 'Qncpp.zip'); the base name ends at the
  // first dot ('a.b.exe' gives 'a'); a backslash path loses its directory, but 'C:/cgi/tszolv.exe'
  // keeps it and is no known edition; a trailing backslash leaves an empty base and names such as
  // '.zip'.
  const EditionCase cases[] = {
      {"C:\\WWW\\CGI-BIN\\QNCZOLV.EXE", "qnczolv.exe", "qnczolv", editionCppIde, "qnccgi.cat",
       "qncpp.zip", "qncpp.nav", "qncpp.tch"},
      {"Qnczolv.exe", "qnczolv.exe", "qnczolv", editionCppIde, "Qnccgi.cat", "Qncpp.zip",
       "Qncpp.nav", "Qncpp.tch"},
      {"oqjzolv.exe", "oqjzolv.exe", "oqjzolv", editionJavaIde, "qnjcgi.cat", "qnjava.zip",
       "qnjava.nav", "qnjava.tch"},
      {"Cppzolv36.exe", "cppzolv36.exe", "cppzolv36", editionCompilers, "cpp36wmb.cat", "wemb.zip",
       "wemb.nav", "wemb.tch"},
      {"tszolv", "tszolv", "tszolv", editionBroker, "tscgi.cat", "tsdoc.zip", "tsdoc.nav",
       "tsdoc.tch"},
      {"qnczolv2.exe", "qnczolv2.exe", "qnczolv2", editionGeneric, "zolv.cat", "qnczolv2.zip",
       "qnczolv2.nav", "qnczolv2.tch"},
      {"C:/cgi/tszolv.exe", "c:/cgi/tszolv.exe", "c:/cgi/tszolv", editionGeneric, "zolv.cat",
       "c:/cgi/tszolv.zip", "c:/cgi/tszolv.nav", "c:/cgi/tszolv.tch"},
      {"a.b.exe", "a.b.exe", "a", editionGeneric, "zolv.cat", "a.zip", "a.nav", "a.tch"},
      {"C:\\cgi\\", "", "", editionGeneric, "zolv.cat", ".zip", ".nav", ".tch"},
  };
  for (const EditionCase& c : cases) {
    Config config = Config::resolve(c.path);
    SCOPED_TRACE(c.path);
    EXPECT_EQ(config.programFile, c.programFile);
    EXPECT_EQ(config.baseName, c.baseName);
    EXPECT_EQ(config.catalogName, c.catalog);
    EXPECT_EQ(config.zipName, c.zip);
    EXPECT_EQ(config.navName, c.nav);
    EXPECT_EQ(config.tchName, c.tch);
    // The flags are globals that resolve writes, not members of the record, so each case also
    // shows that the previous case's values were replaced.
    EXPECT_EQ(isKnownEdition, c.edition != editionGeneric ? 1 : 0);
    EXPECT_EQ(isCppIdeEdition, c.edition == editionCppIde ? 1 : 0);
    EXPECT_EQ(isBrokerEdition, c.edition == editionBroker ? 1 : 0);
  }
}

// notMsie is 0 only when the agent holds the token in capitals, anywhere in the text; the
// lower-case spelling and an unset variable both give 1.
TEST(ConfigResolve, InternetExplorerIsRecognisedByTheCapitalLettersOnly) {
  struct {
    const char* agent;
    int notMsie;
  } cases[] = {{nullptr, 1},
               {"Mozilla/5.0 (X11)", 1},
               {"mozilla msie 6", 1},
               {"Mozilla/4.0 (compatible; MSIE 6.0)", 0},
               {"xMSIEx", 0}};
  for (const auto& c : cases) {
    if (c.agent)
      setenv("HTTP_USER_AGENT", c.agent, 1);
    else
      unsetenv("HTTP_USER_AGENT");
    EXPECT_EQ(Config::resolve("zolv.exe").notMsie, c.notMsie) << (c.agent ? c.agent : "unset");
  }
  // Leaves the variable unset again so later tests do not inherit the last agent.
  unsetenv("HTTP_USER_AGENT");
}

TEST(ConfigResolve, DefaultRecordIsEmpty) {
  Config config;
  EXPECT_EQ(config.notMsie, 0);
  EXPECT_EQ(config.edition, editionGeneric);
  EXPECT_TRUE(config.docRoot.empty());
}
