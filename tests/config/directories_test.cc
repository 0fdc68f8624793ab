// The directory step of Config::resolve: documentation root, samples and install directories
// from the registry, the environment, the settings file and the defaults.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "config/config.h"
#include "config/settings.h"
#include "tests/config/scoped_state.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// Registry key paths of the named editions, each ending in a backslash so a subkey such as 'HLP'
// or 'Install' is appended directly; regValue adds the hive in front.
const std::string cppIde = "SOFTWARE\\Orv\\Quenterra C++\\4.0\\";
const std::string javaIde = "SOFTWARE\\Orv\\Quenterra for Java for Windows\\2.0\\";
const std::string compilers = "SOFTWARE\\Orv\\Orv C and C++ Compilers\\3.6\\";
const std::string broker = "SOFTWARE\\Orv\\Tessellane\\CURRENT_VERSION\\";

// A key line and one string value of an export file.
std::string regValue(const std::string& root, const std::string& key, const std::string& name,
                     const std::string& value) {
  // Export files escape a backslash or double quote with a backslash, so the value C:\q is written
  // with a doubled backslash and must read back as C:\q.
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  // Each line ends in CR LF, like the header resolveCase writes before the body.
  return "[" + root + "\\" + key + "]\r\n\"" + name + "\"=\"" + escaped + "\"\r\n";
}

// One scenario: the registry body, environment and working-directory files to set up, and the
// fields resolve must give; samplesDir and installDir default to empty, so most cases stop after
// zipName.
struct Case {
  const char* label;
  const char* program;
  std::string registry;                                   // export-file body; empty: no file
  std::map<std::string, std::optional<std::string>> env;  // nullopt: unset
  std::map<std::string, std::string> files;               // in the working directory
  // Expected:
  std::string docRoot;
  // The cases show a named edition dropping to editionGeneric when its own sources give no usable
  // root.
  Edition edition;
  std::string catalogName;
  std::string zipName;
  std::string samplesDir = "";
  std::string installDir = "";
};

// Every variable the step may read, unset unless a case sets it.
const char* const stepVariables[] = {
    "HTML_DOC_ROOT", "SAMPLE_ROOT",   "Directory",  "RLMTSBASE", "ZOLV_HLP",    "QNCZOLV_HLP",
    "OQJZOLV_HLP",   "CPPZOLV36_HLP", "TSZOLV_HLP", "_HLP",      "MY-HELP_HLP", "ZOLV_REGISTRY"};

// Unsets every step variable before applying the case, so nothing from the shell or an earlier
// case can supply a root; ZOLV_REGISTRY stays unset when the case has no registry body.
Config resolveCase(const Case& c) {
  TempDir dir;
  ScopedEnvironment env;
  for (const char* name : stepVariables) env.unset(name);
  // The export file needs its version header and a blank line before the keys.
  if (!c.registry.empty()) {
    writeFile(dir / "reg/settings.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n" + c.registry);
    env.set("ZOLV_REGISTRY", dir / "reg/settings.reg");
  }
  // A nullopt unsets; an empty string sets the variable to empty, which resolve treats
  // differently, since an empty HTML_DOC_ROOT overrides a registry root while an unset one does
  // not.
  for (const auto& [name, value] : c.env) {
    if (value)
      env.set(name, *value);
    else
      env.unset(name);
  }
  // A name ending in '/' becomes a directory, so a case can put a directory where a settings file
  // is looked for.
  for (const auto& [name, bytes] : c.files) {
    if (name.back() == '/')
      makeDirectories(dir / name);
    else
      writeFile(dir / name, bytes);
  }
  // The settings files sit in the temporary directory and are found by bare name, so resolve runs
  // with it as working directory.
  ScopedWorkingDirectory cwd(dir.path());
  delete settingsProfile;  // each run of the program starts without one
  settingsProfile = nullptr;
  Config config = Config::resolve(c.program);
  // Deleted again so a profile created by this resolve cannot reach the next case or test.
  delete settingsProfile;
  settingsProfile = nullptr;
  return config;
}

void expectCase(const Case& c) {
  SCOPED_TRACE(c.label);
  Config config = resolveCase(c);
  EXPECT_EQ(config.docRoot, c.docRoot);
  EXPECT_EQ(config.edition, c.edition);
  EXPECT_EQ(config.catalogName, c.catalogName);
  EXPECT_EQ(config.zipName, c.zipName);
  EXPECT_EQ(config.samplesDir, c.samplesDir);
  EXPECT_EQ(config.installDir, c.installDir);
}

}  // namespace

TEST(Directories, NamedEditionsFromTheirSources) {
  const std::string hkcu = "HKEY_CURRENT_USER", hklm = "HKEY_LOCAL_MACHINE";
  // An edition-1 registry root shared by several cases; with HTML_DOC_ROOT unset it keeps the
  // edition and gives 'C:\q\'.
  const std::string qncRoot = regValue(hkcu, cppIde + "HLP", "HTML_DOC_ROOT", "C:\\q");
  // A root is trimmed and gets a trailing backslash, but SAMPLE_ROOT keeps its blanks (' S:\s '
  // gives ' S:\s \'); an empty HTML_DOC_ROOT drops edition 1 to editionGeneric, yet SAMPLE_ROOT
  // still comes from the registry; a blank or 255-character registry root counts as none; edition
  // 4 takes RLMTSBASE plus 'doc\' (no doubled backslash) and ignores registry and HTML_DOC_ROOT; a
  // settings file gives the catalog only when it also gives the root.
  Case cases[] = {
      {"edition 2 from the registry",
       "oqjzolv.exe",
       regValue(hkcu, javaIde + "HLP", "HTML_DOC_ROOT", "C:\\doc\\java"),
       {},
       {},
       "C:\\doc\\java\\",
       editionJavaIde,
       "qnjcgi.cat",
       "qnjava.zip"},
      {"edition 3, blanks trimmed, local machine",
       "cppzolv36.exe",
       regValue(hklm, compilers + "HLP", "HTML_DOC_ROOT", " \tC:\\cpp  "),
       {},
       {},
       "C:\\cpp\\",
       editionCompilers,
       "cpp36wmb.cat",
       "wemb.zip"},
      {"edition 1 install directory only",
       "qnczolv.exe",
       qncRoot + regValue(hkcu, cppIde + "Install", "Directory", "D:\\ide"),
       {},
       {},
       "C:\\q\\",
       editionCppIde,
       "qnccgi.cat",
       "qncpp.zip",
       "",
       "D:\\ide\\"},
      {"edition 1 directories keep their form",
       "C:\\WWW\\CGI-BIN\\QNCZOLV.EXE",
       qncRoot + regValue(hkcu, cppIde + "Install", "Directory", "D:\\ide\\") +
           regValue(hkcu, cppIde + "HLP", "SAMPLE_ROOT", " S:\\s "),
       {},
       {},
       "C:\\q\\",
       editionCppIde,
       "qnccgi.cat",
       "qncpp.zip",
       " S:\\s \\",
       "D:\\ide\\"},
      {"edition 1 environment over the registry",
       "qnczolv.exe",
       qncRoot,
       {{"HTML_DOC_ROOT", "H:\\env"}, {"Directory", ""}, {"SAMPLE_ROOT", "S:\\"}},
       {{"qnczolv.ini", "I:\\ini\nx\nini.cat\n"}},
       "H:\\env\\",
       editionCppIde,
       "qnccgi.cat",
       "qncpp.zip",
       "S:\\",
       ""},
      {"edition 1 empty environment value falls back to the _HLP variable",
       "qnczolv.exe",
       qncRoot + regValue(hkcu, cppIde + "HLP", "SAMPLE_ROOT", "S:\\s"),
       {{"HTML_DOC_ROOT", ""}, {"QNCZOLV_HLP", "F:\\q"}},
       {{"qnczolv.ini", "I:\\ini\nx\nini.cat\n"}},
       "F:\\q\\",
       editionGeneric,
       "qnccgi.cat",
       "qncpp.zip",
       "S:\\s\\",
       ""},
      {"edition 1 empty environment value falls back to its settings file",
       "qnczolv.exe",
       qncRoot,
       {{"HTML_DOC_ROOT", ""}},
       {{"qnczolv.ini", "G:\\ini\nx\nini.cat\n"}},
       "G:\\ini\\",
       editionGeneric,
       "ini.cat",
       "qncpp.zip"},
      {"edition 1 without a registry",
       "Qnczolv.exe",
       "",
       {},
       {},
       ".\\zolv\\",
       editionGeneric,
       "Qnccgi.cat",
       "Qncpp.zip"},
      {"edition 1 with a blank registry root",
       "qnczolv.exe",
       regValue(hkcu, cppIde + "HLP", "HTML_DOC_ROOT", "   "),
       {},
       {},
       ".\\zolv\\",
       editionGeneric,
       "qnccgi.cat",
       "qncpp.zip"},
      {"edition 1 with a root too long for the buffer",
       "qnczolv.exe",
       regValue(hkcu, cppIde + "HLP", "HTML_DOC_ROOT", std::string(255, 'r')),
       {},
       {},
       ".\\zolv\\",
       editionGeneric,
       "qnccgi.cat",
       "qncpp.zip"},
      {"edition 1 named settings file is not read with a root",
       "qnczolv.exe",
       qncRoot,
       {},
       {{"qnczolv.ini", "I:\\ini\nx\nini.cat\n"}},
       "C:\\q\\",
       editionCppIde,
       "qnccgi.cat",
       "qncpp.zip"},
      {"edition 4 from RLMTSBASE",
       "tszolv.exe",
       "",
       {{"RLMTSBASE", "C:\\broker"}},
       {},
       "C:\\broker\\doc\\",
       editionBroker,
       "tscgi.cat",
       "tsdoc.zip"},
      {"edition 4 from RLMTSBASE ending in a backslash",
       "tszolv",
       "",
       {{"RLMTSBASE", "C:\\broker\\"}},
       {},
       "C:\\broker\\doc\\",
       editionBroker,
       "tscgi.cat",
       "tsdoc.zip"},
      {"edition 4 reads no settings",
       "tszolv.exe",
       regValue(hkcu, broker + "HLP", "HTML_DOC_ROOT", "C:\\reg"),
       {{"HTML_DOC_ROOT", "X:\\env"}},
       {},
       ".\\zolv\\",
       editionGeneric,
       "tscgi.cat",
       "tsdoc.zip"},
      {"edition 4 without RLMTSBASE, _HLP variable",
       "tszolv.exe",
       "",
       {{"RLMTSBASE", ""}, {"TSZOLV_HLP", "T:\\h"}},
       {},
       "T:\\h\\",
       editionGeneric,
       "tscgi.cat",
       "tsdoc.zip"},
      {"edition 4 without RLMTSBASE, settings file",
       "tszolv.exe",
       "",
       {},
       {{"tszolv.ini", "T:\\ini\n\nsecond\nts.cat more\n"}},
       "T:\\ini\\",
       editionGeneric,
       "ts.cat",
       "tsdoc.zip"},
  };
  for (const Case& c : cases) expectCase(c);
}

// Generic order: the upper-cased base name plus '_HLP' ('my-help.exe' gives MY-HELP_HLP, an empty
// base gives _HLP), trimmed, blanks counting as unset; then base + '.ini', whose first non-empty
// line is the root and whose third gives the catalog's first word; else '.\zolv\'. A trailing
// backslash is not doubled, but a slash does not count: 'C:/html/' gives 'C:/html/\'.
TEST(Directories, GenericLookup) {
  // A root line of blanks gives '.\doc\', not '.\zolv\'; a third line of blanks gives an empty
  // catalog while a missing one leaves zolv.cat; a lone CR before the CR LF makes a non-empty
  // first line, so the root falls back; a directory named zolv.ini counts as no file.
  Case cases[] = {
      {"variable set: the settings file is not read",
       "zolv.exe",
       "",
       {{"ZOLV_HLP", "E:\\help"}},
       {{"zolv.ini", "C:\\ini\nx\nother.cat\n"}},
       "E:\\help\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
      {"variable trimmed",
       "zolv.exe",
       "",
       {{"ZOLV_HLP", " E:\\h \t"}},
       {},
       "E:\\h\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
      {"variable of blanks counts as unset",
       "zolv.exe",
       "",
       {{"ZOLV_HLP", " \t "}},
       {{"zolv.ini", "C:\\ini\nx\nother.cat\n"}},
       "C:\\ini\\",
       editionGeneric,
       "other.cat",
       "zolv.zip"},
      {"nothing at all",
       "zolv.exe",
       "",
       {},
       {},
       ".\\zolv\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
      {"settings file lines",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "\nC:\\html\n\ndocs\nmycat.cat en\nfourth.cat\n"}},
       "C:\\html\\",
       editionGeneric,
       "mycat.cat",
       "zolv.zip"},
      {"settings file with CR LF line ends",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "\r\n  C:\\my html \t\r\n\r\ndocs\r\n\tmycat.cat en\r\n"}},
       "C:\\my html\\",
       editionGeneric,
       "mycat.cat",
       "zolv.zip"},
      {"settings file root of blanks",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "   \nx\ny.cat\n"}},
       ".\\doc\\",
       editionGeneric,
       "y.cat",
       "zolv.zip"},
      {"settings file root only, no line end",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "C:\\only"}},
       "C:\\only\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
      {"settings file third line of blanks",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "C:\\r\nsecond\n \t \n"}},
       "C:\\r\\",
       editionGeneric,
       "",
       "zolv.zip"},
      {"a lone carriage return makes a line",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini", "\r\r\nC:\\second\r\ncat.cat\r\n"}},
       ".\\doc\\",
       editionGeneric,
       "cat.cat",
       "zolv.zip"},
      {"settings file that is a directory",
       "zolv.exe",
       "",
       {},
       {{"zolv.ini/", ""}},
       ".\\zolv\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
      {"empty base name: variable _HLP",
       "C:\\cgi\\",
       "",
       {{"_HLP", "U:\\u"}},
       {},
       "U:\\u\\",
       editionGeneric,
       "zolv.cat",
       ".zip"},
      {"empty base name: settings file .ini",
       "C:\\cgi\\",
       "",
       {},
       {{".ini", "V:\\v\n"}},
       "V:\\v\\",
       editionGeneric,
       "zolv.cat",
       ".zip"},
      {"variable named after any base name",
       "my-help.exe",
       "",
       {{"MY-HELP_HLP", "M:\\"}},
       {},
       "M:\\",
       editionGeneric,
       "zolv.cat",
       "my-help.zip"},
      {"forward slashes",
       "zolv.exe",
       "",
       {{"ZOLV_HLP", "C:/html/"}},
       {},
       "C:/html/\\",
       editionGeneric,
       "zolv.cat",
       "zolv.zip"},
  };
  for (const Case& c : cases) expectCase(c);
}

// After a fallback, isCppIdeEdition and isKnownEdition stay 1 and the nav and tch names stay the
// edition's, so only config.edition shows the fallback.
TEST(Directories, FallenBackEditionKeepsItsFlags) {
  // Nothing is set up, so qnczolv.exe finds no root; this Case's expected fields are never
  // compared.
  Config config = resolveCase({"", "qnczolv.exe", "", {}, {}, "", 0, "", ""});
  EXPECT_EQ(config.edition, editionGeneric);
  EXPECT_EQ(isCppIdeEdition, 1);
  EXPECT_EQ(isKnownEdition, 1);
  EXPECT_EQ(config.navName, "qncpp.nav");
  EXPECT_EQ(config.tchName, "qncpp.tch");
}
