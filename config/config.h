// The configuration record of a run: edition, file names and directories.
#pragma once

#include "platform/shared_string.h"

// The editions one executable serves, chosen by its base name.
using Edition = int;
constexpr Edition editionGeneric = 0;
constexpr Edition editionCppIde = 1;     // qnczolv
constexpr Edition editionJavaIde = 2;    // oqjzolv
constexpr Edition editionCompilers = 3;  // cppzolv36
constexpr Edition editionBroker = 4;     // tszolv

struct Config {
  int notMsie = 0;           // 1 unless the browser announces itself as Internet Explorer
  SharedString programFile;  // executable file name without its directory, lower case
  SharedString baseName;     // programFile before its first "."
  SharedString docRoot;      // documentation root, ending in a backslash
  SharedString zipName;      // documentation archive file name
  SharedString navName;      // navigation record file name
  SharedString tchName;      // file-name index file name
  SharedString catalogName;  // message catalog file name
  SharedString samplesDir;   // samples directory, ending in a backslash when not empty
  SharedString installDir;   // install directory, ending in a backslash when not empty
  Edition edition = editionGeneric;

  // Resolves the configuration from the program path as the process received it (Windows
  // form), the environment, the registry settings and the generic settings file. Sets the
  // edition flags. Never fails.
  static Config resolve(const char* programPath);
};

// The configuration of the run, assigned once by main.
extern Config globalConfig;

// Edition flags: every Config::resolve assigns all of them (one resolve runs per process).
extern int isCppIdeEdition;
extern int isJavaIdeEdition;
extern int isCompilersEdition;
extern int isBrokerEdition;
extern int isKnownEdition;

// The value of the environment variable, or the empty string when it is not set.
SharedString getEnvString(const SharedString& name);

// The directory step of Config::resolve: fills docRoot, and for edition 1 samplesDir and
// installDir; may set edition to 0 and replace catalogName.
void resolveDirectories(Config& config);
