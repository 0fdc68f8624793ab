// Config::resolve: browser flag, program name, edition, the edition's file names and flags.
#include "config/config.h"

#include "platform/environment.h"

Config globalConfig;

// Each profile operation reads these flags, and SettingsProfile's constructor reads them too, so
// Config::resolve assigns them before resolveDirectories reads any setting.
int isCppIdeEdition = 0;
int isJavaIdeEdition = 0;
int isCompilersEdition = 0;
int isBrokerEdition = 0;
int isKnownEdition = 0;

SharedString getEnvString(const SharedString& name) {
  SharedString value;
  lookupEnvironment(name, value);
  return value;
}

namespace {

// These are an edition's executable base name, its catalog file and the stem of its .zip, .nav and
// .tch files; entry 0 is empty so the array index equals the edition number.
struct EditionNames {
  const char* baseName;
  const char* catalogName;
  const char* fileStem;
};

// Indexed by edition 1 to 4.
const EditionNames editionNames[] = {
    {"", "", ""},
    {"qnczolv", "qnccgi.cat", "qncpp"},
    {"oqjzolv", "qnjcgi.cat", "qnjava"},
    {"cppzolv36", "cpp36wmb.cat", "wemb"},
    {"tszolv", "tscgi.cat", "tsdoc"},
};

}  // namespace

Config Config::resolve(const char* programPath) {
  Config config;
  config.notMsie = 1;
  if (getEnvString("HTTP_USER_AGENT").contains("MSIE")) config.notMsie = 0;

  SharedString path(programPath ? programPath : "");
  int lastBackslash = path.findLast('\\');
  config.programFile = lastBackslash ? path.tail(lastBackslash + 1) : path;
  config.programFile.lower();
  int dot = config.programFile.find('.');
  // A dot position of 0 means there is no dot, so the whole file name is kept; for "viewer.exe"
  // the dot is at 7 and head(6) gives "viewer".
  config.baseName = dot ? config.programFile.head(dot - 1) : config.programFile;

  config.edition = editionGeneric;
  for (Edition e = editionCppIde; e <= editionBroker; ++e)
    if (config.baseName == editionNames[e].baseName) config.edition = e;

  // A generic run derives its file names from the base name, so "viewer" gives viewer.zip,
  // viewer.nav and viewer.tch, with the shared catalog zolv.cat.
  if (config.edition == editionGeneric) {
    config.catalogName = "zolv.cat";
    config.zipName = config.baseName + ".zip";
    config.navName = config.baseName + ".nav";
    config.tchName = config.baseName + ".tch";
  } else {
    const EditionNames& names = editionNames[config.edition];
    config.catalogName = names.catalogName;
    config.zipName = SharedString(names.fileStem) + ".zip";
    config.navName = SharedString(names.fileStem) + ".nav";
    config.tchName = SharedString(names.fileStem) + ".tch";
    // Edition 1 started under a name that begins with "Q" keeps that capital in its file names.
    if (config.edition == editionCppIde && path.at(1) == 'Q') {
      for (SharedString* name :
           {&config.catalogName, &config.zipName, &config.navName, &config.tchName})
        (*name)[1] = 'Q';
    }
  }

  // One resolve runs per process; assigning every flag keeps repeated resolves (tests) apart.
  isCppIdeEdition = config.edition == editionCppIde;
  isJavaIdeEdition = config.edition == editionJavaIde;
  isCompilersEdition = config.edition == editionCompilers;
  isBrokerEdition = config.edition == editionBroker;
  // The flags are assigned before resolveDirectories, which may set edition back to 0; they then
  // keep the named edition, and the settings profile goes on answering for it.
  isKnownEdition = config.edition != editionGeneric ? 1 : 0;

  // Both are cleared here because resolveDirectories fills them only for edition 1.
  config.samplesDir = SharedString();
  config.installDir = SharedString();
  resolveDirectories(config);
  return config;
}
