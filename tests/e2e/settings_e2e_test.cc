// Start-up settings through the real program: the registry file, the environment and the
// settings file decide which catalog a run opens, which its message page shows.
#include <gtest/gtest.h>

#include "tests/support/testing.h"

using namespace testing_support;

namespace {

const std::string cppIdeKey = "SOFTWARE\\Orv\\Quenterra C++\\4.0";

// The message page of a run without a request names the catalog it could not open.
std::string catalogOfRun(Run run) {
  RunResult result = runProgram(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  const std::string marker = "could not open message vatalog ";
  size_t at = result.output.rfind(marker);
  if (at == std::string::npos) return "(no message: " + result.output + ")";
  return result.output.substr(at + marker.size());
}

}  // namespace

TEST(SettingsEndToEnd, GenericSettingsFileNamesTheCatalog) {
  TempDir dir;
  writeFile(dir / "zolv.ini", "\r\nC:\\html\r\n\r\nsecond\r\nmycat.cat en\r\n");
  testing_support::Run run;
  run.workingDirectory = dir.path();
  EXPECT_EQ(catalogOfRun(run), "mycat.cat");

  // With the catalog in place its text is used.
  buildCatalog(dir.path(), "mycat.cat", "$set 1\n4 Text of my catalog\n29 <p>\n");
  run.env["NLSPATH"] = dir / "%N";
  RunResult result = runProgram(run);
  EXPECT_EQ(result.output, crlf("Content-Type: text/html\n\n") + "<p>Text of my catalog");

  // The _HLP variable keeps the settings file from being read.
  run.env.erase("NLSPATH");
  run.env["ZOLV_HLP"] = "E:\\help";
  EXPECT_EQ(catalogOfRun(run), "zolv.cat");
}

TEST(SettingsEndToEnd, RegistryFileGivesTheNamedEditionItsRoot) {
  TempDir dir;
  writeFile(dir / "work/qnczolv.ini", "I:\\ini\nsecond\nini.cat\n");
  std::string registry =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\" +
      cppIdeKey +
      "\\HLP]\r\n"
      "\"HTML_DOC_ROOT\"=\"C:\\\\Orv\\\\doc\"\r\n";
  writeFile(dir / "utf8.reg", registry);
  // The same content as a version 5 editor saves it: UTF-16LE with a byte-order mark.
  ASSERT_EQ(runCommand({"python3", "-c",
                        "import sys; open(sys.argv[2], 'wb').write(b'\\xff\\xfe' + "
                        "open(sys.argv[1], 'rb').read().decode('utf-8').encode('utf-16-le'))",
                        dir / "utf8.reg", dir / "utf16.reg"}),
            0);
  writeFile(dir / "user-key-without-value.reg",
            "REGEDIT4\r\n\r\n[HKCU\\" + cppIdeKey +
                "\\HLP]\r\n\"Other\"=\"x\"\r\n\r\n"
                "[HKLM\\" +
                cppIdeKey + "\\HLP]\r\n\"HTML_DOC_ROOT\"=\"C:\\\\machine\"\r\n");
  writeFile(dir / "machine-only.reg", "REGEDIT4\r\n\r\n[HKLM\\" + cppIdeKey +
                                          "\\HLP]\r\n"
                                          "\"html_doc_root\"=\"C:\\\\machine\"\r\n");

  testing_support::Run run;
  run.argv0 = "qnczolv";
  run.workingDirectory = dir / "work";
  struct Case {
    const char* label;
    std::map<std::string, std::string> env;
    const char* catalog;  // qnccgi.cat: the root came from the registry or HTML_DOC_ROOT
  } cases[] = {
      {"UTF-8 file", {{"ZOLV_REGISTRY", dir / "utf8.reg"}}, "qnccgi.cat"},
      {"UTF-16 file", {{"ZOLV_REGISTRY", dir / "utf16.reg"}}, "qnccgi.cat"},
      {"local machine only", {{"ZOLV_REGISTRY", dir / "machine-only.reg"}}, "qnccgi.cat"},
      {"user key without the value",
       {{"ZOLV_REGISTRY", dir / "user-key-without-value.reg"}},
       "ini.cat"},
      {"no registry file", {}, "ini.cat"},
      {"missing registry file", {{"ZOLV_REGISTRY", dir / "missing.reg"}}, "ini.cat"},
      {"empty HTML_DOC_ROOT",
       {{"ZOLV_REGISTRY", dir / "utf8.reg"}, {"HTML_DOC_ROOT", ""}},
       "ini.cat"},
      {"HTML_DOC_ROOT without registry", {{"HTML_DOC_ROOT", "D:\\env"}}, "qnccgi.cat"},
  };
  for (const Case& c : cases) {
    run.env = c.env;
    EXPECT_EQ(catalogOfRun(run), c.catalog) << c.label;
  }
}
