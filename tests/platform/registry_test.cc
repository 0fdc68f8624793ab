// The registry stand-in: export files in their encodings, lookups, buffer limits, expansion,
// the file read once, finding keys and what lies below them, and the whole-file rewrite.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/environment.h"
#include "tests/config/scoped_state.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// Saves a UTF-8 text under another encoding with Python's codecs: "utf-8", "utf-8-sig" (with a
// byte-order mark) or "utf-16le-bom" (UTF-16LE with a byte-order mark, as regedit saves).
void saveEncoded(const std::string& path, const std::string& text, const std::string& encoding) {
  // The text goes to a side file that Python converts; that file is removed afterwards, so only
  // the encoded file is left in the directory.
  writeFile(path + ".utf8", text);
  // The utf-16-le codec writes no byte-order mark of its own, so a U+FEFF is put first; newline=''
  // keeps CR LF pairs as they are written.
  const char* script =
      "import sys\n"
      "t = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
      "enc = sys.argv[3]\n"
      "if enc == 'utf-16le-bom':\n"
      "    t, enc = '\\ufeff' + t, 'utf-16-le'\n"
      "open(sys.argv[2], 'w', encoding=enc, newline='').write(t)\n";
  // ASSERT here only leaves this helper; the calling test goes on and fails later at its own
  // checks.
  ASSERT_EQ(runCommand({"python3", "-c", script, path + ".utf8", path, encoding}), 0);
  std::filesystem::remove(path + ".utf8");
}

// The hex(2) bytes a version 5 editor writes for a text: UTF-16LE with its terminating zero.
std::string utf16Hex(const std::string& text) {
  std::string output;
  // Each UTF-16 unit becomes two bytes, so "a" gives "61,00,00,00"; end='' leaves no newline in
  // the captured output.
  runCommand({"python3", "-c",
              "import sys; print(','.join('%02x' % b for b in (sys.argv[1] + '\\0')"
              ".encode('utf-16-le')), end='')",
              text},
             &output);
  return output;
}

// The expected outcome of one lookup; result is what queryValue returns, and data holds the stored
// bytes, terminating zero included for strings.
struct Lookup {
  RegistryRoot root;
  std::string key;
  std::string name;
  int result;
  int type;
  std::string data;
};

// Opens the key in the file and reads the value with a buffer of 255 bytes.
void expectLookup(RegistryFile& file, const Lookup& lookup, const std::string& label) {
  SCOPED_TRACE(label + ": " + lookup.key + " / " + lookup.name);
  RegistryKey key;
  int opened = file.openKey(lookup.root, lookup.key, key);
  // A not-found lookup with an empty name stands for a key that must not open at all; a missing
  // value needs the key opened first.
  if (lookup.result == registryNotFound && lookup.name.empty()) {
    EXPECT_EQ(opened, registryNotFound);
    return;
  }
  ASSERT_EQ(opened, registryOk);
  char buffer[255];
  int size = sizeof buffer;
  int type = -1;
  // size goes in as the buffer capacity and comes back as the number of bytes stored.
  EXPECT_EQ(key.queryValue(lookup.name, &type, buffer, &size), lookup.result);
  if (lookup.result != registryOk) return;
  EXPECT_EQ(type, lookup.type);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), lookup.data);
}

// Covers escaped and lone backslashes, UTF-8 text, the default value @, a dword, a hex value
// continued onto the next line, a value set then deleted by =-, short root names, a key removed
// together with a subkey written before it, and a value after a key deletion.
const std::string sampleExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; written by hand\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orv\\Test\\HLP]\r\n"
    "\"Plain\"=\"C:\\\\doc\\\\java\"\r\n"
    "\"Quote \\\"q\\\"\"=\"say \\\"hi\\\"\"\r\n"
    "\"Lone\"=\"back\\slash\"\r\n"
    "\"Accent\"=\"Caf\xC3\xA9\"\r\n"
    "@=\"default\"\r\n"
    "\"Number\"=dword:0000002a\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03\r\n"
    "\"Gone\"=\"x\"\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[HKLM\\SOFTWARE\\Orv\\Test\\HLP]\r\n"
    "\"Plain\"=\"machine\"\r\n"
    "\r\n"
    "[HKCU\\Software\\Orv\\Removed\\Deeper]\r\n"
    "\"A\"=\"1\"\r\n"
    "[-HKEY_CURRENT_USER\\Software\\Orv\\Removed]\r\n"
    "\"B\"=\"after a deletion: belongs to no key\"\r\n";

// Key and value names match in any letter case; strings are stored with their zero, so
// "C:\doc\java" is 11 characters and 12 bytes, and dword 2a reads back little-endian as 2a 00 00
// 00.
std::vector<Lookup> sampleLookups(const std::string& expandData) {
  const RegistryRoot user = RegistryRoot::currentUser, machine = RegistryRoot::localMachine;
  const std::string key = "Software\\Orv\\Test\\HLP";
  return {
      {user, key, "Plain", registryOk, registryString, std::string("C:\\doc\\java\0", 12)},
      {user, "SOFTWARE\\orv\\TEST\\hlp", "PLAIN", registryOk, registryString,
       std::string("C:\\doc\\java\0", 12)},
      {user, key, "quote \"Q\"", registryOk, registryString, std::string("say \"hi\"\0", 9)},
      {user, key, "Lone", registryOk, registryString, std::string("back\\slash\0", 11)},
      {user, key, "Accent", registryOk, registryString, std::string("Caf\xC3\xA9\0", 6)},
      {user, key, "", registryOk, registryString, std::string("default\0", 8)},
      {user, key, "Number", registryOk, registryDword, std::string("\x2a\0\0\0", 4)},
      {user, key, "Blob", registryOk, registryBinary, "\x01\x02\x03"},
      {user, key, "Expand", registryOk, registryExpandString, expandData},
      {user, key, "Gone", registryNotFound, 0, ""},
      {user, key, "Missing", registryNotFound, 0, ""},
      {machine, key, "Plain", registryOk, registryString, std::string("machine\0", 8)},
      {machine, key, "Number", registryNotFound, 0, ""},
      // Parent keys exist through their subkeys; a partial name is no key.
      {user, "Software\\Orv", "Plain", registryNotFound, 0, ""},
      {user, "Software\\Or", "", registryNotFound, 0, ""},
      {user, "Software\\Orv\\Removed", "", registryNotFound, 0, ""},
      {user, "Software\\Orv\\Removed\\Deeper", "", registryNotFound, 0, ""},
      {machine, "Software\\Orv\\Other", "", registryNotFound, 0, ""},
  };
}

}  // namespace

TEST(RegistryFile, ReadsEveryEncodingAlike) {
  TempDir dir;
  std::string text = sampleExport;
  // Expandable strings are written as hex(2) bytes of UTF-16LE text.
  text.insert(text.find("\"Number\""),
              "\"Expand\"=hex(2):" + utf16Hex("%SystemDrive%\\docs") + "\r\n");
  for (const char* encoding : {"utf-8", "utf-8-sig", "utf-16le-bom"}) {
    std::string path = dir / (std::string(encoding) + ".reg");
    saveEncoded(path, text, encoding);
    RegistryFile file(path);
    // The expandable value reads back unexpanded: 18 characters plus the zero make 19 bytes.
    for (const Lookup& lookup : sampleLookups(std::string("%SystemDrive%\\docs\0", 19)))
      expectLookup(file, lookup, encoding);
  }
  // Plain LF line ends read the same.
  std::string lf = text;
  // Each search starts again from the beginning; erasing one byte at the found place drops the CR
  // and keeps the LF.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  writeFile(dir / "lf.reg", lf);
  RegistryFile file(dir / "lf.reg");
  for (const Lookup& lookup : sampleLookups(std::string("%SystemDrive%\\docs\0", 19)))
    expectLookup(file, lookup, "LF");
}

// In a REGEDIT4 file the hex(2) bytes are the value as they stand: the six bytes written come back
// as the six-byte value, not read as UTF-16 as in version 5.
TEST(RegistryFile, Regedit4KeepsStringBytesAsWritten) {
  TempDir dir;
  writeFile(dir / "old.reg",
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orv]\n"
            "\"Expand\"=hex(2):25,41,25,5c,78,00\n\"Name\"=\"text\"\n");
  RegistryFile file(dir / "old.reg");
  expectLookup(file,
               {RegistryRoot::localMachine, "software\\orv", "expand", registryOk,
                registryExpandString, std::string("%A%\\x\0", 6)},
               "REGEDIT4");
  expectLookup(file,
               {RegistryRoot::localMachine, "software\\orv", "name", registryOk, registryString,
                std::string("text\0", 5)},
               "REGEDIT4");
}

// No export header, no file, an empty file, a directory or an empty path all give a file without
// keys, and the key handle stays closed.
TEST(RegistryFile, NoFileMeansNoKeys) {
  TempDir dir;
  writeFile(dir / "notes.txt", "[HKEY_CURRENT_USER\\A]\n\"x\"=\"y\"\n");
  writeFile(dir / "empty.reg", "");
  makeDirectories(dir / "folder.reg");
  std::vector<std::string> paths = {"", dir / "missing.reg", dir / "notes.txt", dir / "empty.reg",
                                    dir / "folder.reg"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    RegistryFile file(path);
    for (RegistryRoot root : {RegistryRoot::currentUser, RegistryRoot::localMachine}) {
      RegistryKey key;
      EXPECT_EQ(file.openKey(root, "A", key), registryNotFound);
      EXPECT_FALSE(key.isOpen());
    }
  }
}

// Lines that do not parse are dropped one by one; spaces around = are accepted, hex: with no bytes
// is an empty value, an unclosed key line drops the values after it, and a second line for K
// merges into the first.
TEST(RegistryFile, MalformedLinesArePassedOver) {
  TempDir dir;
  std::string text =
      "Windows Registry Editor Version 5.00\n"
      "\"Early\"=\"before any key\"\n"
      "[HKEY_CURRENT_USER\\K]\n"
      "\"Open\"=\"no closing quote\n"
      "\"BadHex\"=hex:0g,01\n"
      "\"LongDword\"=dword:123456789\n"
      "\"Trailing\"=\"x\" junk\n"
      "\"NoEquals\" \"x\"\n"
      "\"Kind\"=hex(zz):01\n"
      "garbage line\n"
      "\"Good\" = \"kept\"\n"
      "\"Empty\"=hex:\n"
      "[HKEY_CURRENT_USER\\Unclosed\n"
      "\"Stray\"=\"belongs to no key\"\n"
      "[HKEY_CURRENT_USER\\K]\n"
      "\"Late\"=\"merged into K\"\n";
  writeFile(dir / "bad.reg", text);
  RegistryFile file(dir / "bad.reg");
  RegistryKey key;
  ASSERT_EQ(file.openKey(RegistryRoot::currentUser, "k", key), registryOk);
  for (const char* name :
       {"Early", "Open", "BadHex", "LongDword", "Trailing", "NoEquals", "Kind", "Stray"}) {
    int size = 255;
    char buffer[255];
    // nullptr is accepted for the type.
    EXPECT_EQ(key.queryValue(name, nullptr, buffer, &size), registryNotFound) << name;
  }
  for (auto [name, data] : {std::pair<const char*, std::string>{"Good", std::string("kept\0", 5)},
                            {"Empty", ""},
                            {"Late", std::string("merged into K\0", 14)}}) {
    int size = 255;
    char buffer[255];
    ASSERT_EQ(key.queryValue(name, nullptr, buffer, &size), registryOk) << name;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), data);
  }
  EXPECT_EQ(file.openKey(RegistryRoot::currentUser, "Unclosed", key), registryNotFound);

  // Every cut of a good file, in both encodings, parses without harm.
  std::string good = sampleExport;
  saveEncoded(dir / "u16.reg", good, "utf-16le-bom");
  for (const std::string& bytes : {good, readFile(dir / "u16.reg")}) {
    // Every prefix, including cuts inside a UTF-16 unit or a continued line, must parse without
    // harm; the parse result itself is not checked.
    for (size_t n = 0; n <= bytes.size(); ++n) {
      RegistryDocument document;
      parseRegistryDocument(bytes.substr(0, n), document);
    }
  }
}

TEST(RegistryFile, ValuesMustFitTheBuffer) {
  TempDir dir;
  // 254 characters plus the zero fill the 255-byte buffer exactly; 255 characters need 256 bytes.
  writeFile(dir / "long.reg", "REGEDIT4\n[HKCU\\K]\n\"Fits\"=\"" + std::string(254, 'a') +
                                  "\"\n\"TooLong\"=\"" + std::string(255, 'b') + "\"\n");
  RegistryFile file(dir / "long.reg");
  RegistryKey key;
  ASSERT_EQ(file.openKey(RegistryRoot::currentUser, "K", key), registryOk);
  char buffer[255];
  int size = sizeof buffer;
  ASSERT_EQ(key.queryValue("Fits", nullptr, buffer, &size), registryOk);
  EXPECT_EQ(size, 255);
  EXPECT_EQ(std::string(buffer), std::string(254, 'a'));
  size = sizeof buffer;
  // A value that does not fit returns registryMoreData and sets size to the bytes needed.
  EXPECT_EQ(key.queryValue("TooLong", nullptr, buffer, &size), registryMoreData);
  EXPECT_EQ(size, 256);
  size = 0;
  // With no buffer the call only reports the needed size and succeeds.
  EXPECT_EQ(key.queryValue("TooLong", nullptr, nullptr, &size), registryOk);
  EXPECT_EQ(size, 256);
  key.close();
  size = sizeof buffer;
  // After close the key answers nothing.
  EXPECT_EQ(key.queryValue("Fits", nullptr, buffer, &size), registryNotFound);
}

TEST(RegistryExpansion, ReferencesAndLimits) {
  // ScopedEnvironment puts back the variables set or unset here when the test ends.
  ScopedEnvironment env;
  env.set("ZOLV_T_DRIVE", "C:");
  env.set("ZOLV_T_EMPTY", "");
  env.unset("ZOLV_T_UNSET");
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%ZOLV_T_DRIVE%\\docs", "C:\\docs"},
      {"%ZOLV_T_UNSET%\\docs", "%ZOLV_T_UNSET%\\docs"},
      {"%zolv_t_drive%", "%zolv_t_drive%"},  // names match exactly
      {"%ZOLV_T_EMPTY%x", "x"},
      {"%ZOLV_T_DRIVE%%ZOLV_T_DRIVE%", "C:C:"},
      {"%ZOLV_T_UNSET%ZOLV_T_DRIVE%", "%ZOLV_T_UNSET%ZOLV_T_DRIVE%"},
      {"%%", "%%"},
      {"50% off", "50% off"},
      {"a%ZOLV_T_DRIVE", "a%ZOLV_T_DRIVE"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buffer[255];
    int needed = expandEnvironmentReferences(c.text, buffer, sizeof buffer);
    // The return value counts the terminating zero, so "C:\docs" gives 8.
    EXPECT_EQ(needed, static_cast<int>(strlen(c.expanded)) + 1) << c.text;
    EXPECT_STREQ(buffer, c.expanded) << c.text;
  }
  // A result that does not fit reports its size and leaves the buffer alone.
  env.set("ZOLV_T_BIG", std::string(300, 'x'));
  char buffer[255] = "untouched";
  // 300 characters plus the zero need 301 bytes, more than the 255 given, so the buffer keeps its
  // old text.
  EXPECT_EQ(expandEnvironmentReferences("%ZOLV_T_BIG%", buffer, sizeof buffer), 301);
  EXPECT_STREQ(buffer, "untouched");
}

TEST(RegistryWrite, CreatesRewritesAndKeepsWhatItDoesNotTouch) {
  TempDir dir;
  std::string path = dir / "settings.reg";
  RegistryFile file(path);
  const std::string key = "SOFTWARE\\Orv\\P\\HLP";

  // The file does not exist yet: the first write creates it.
  ASSERT_EQ(file.setValue(RegistryRoot::currentUser, key, "Root", registryString, "C:\\a \"b\"", 9),
            registryOk);
  std::string text = readFile(path);
  // rfind with position 0 returning 0 means the text begins with the version 5 header.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  // Backslashes and quotes are escaped on writing.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\P\\HLP]\r\n\"Root\"=\"C:\\\\a "
                      "\\\"b\\\"\"\r\n"),
            std::string::npos)
      << text;
  expectLookup(file,
               {RegistryRoot::currentUser, key, "root", registryOk, registryString,
                std::string("C:\\a \"b\"\0", 9)},
               "created");

  // A UTF-16 file with other roots and kinds stays UTF-16 and keeps them; the long binary
  // value is wrapped onto continuation lines when written back.
  std::string longHex;
  // 40 bytes make a hex list of 119 characters, long enough to need continuation lines.
  for (int i = 0; i < 40; ++i) longHex += (i ? "," : "") + std::string("ab");
  // The other roots and kinds: a multi-string whose last "a" unit is followed by a second zero
  // unit, an expandable string, dword ffffffff, hex(b), hex(1) and the long binary value.
  std::string original =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CLASSES_ROOT\\.zolv]\r\n@=\"zolvfile\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orv\\P\\HLP]\r\n"
      "\"Multi\"=hex(7):" +
      utf16Hex("a") +
      ",00,00\r\n"
      "\"Expand\"=hex(2):" +
      utf16Hex("%X%\\\xC3\xA9") +
      "\r\n"
      "\"Count\"=dword:ffffffff\r\n"
      "\"Raw\"=hex(b):01,02,03,04,05,06,07,08\r\n"
      "\"Bare\"=hex(1):41,00\r\n"
      "\"Long\"=hex:" +
      longHex + "\r\n";
  saveEncoded(path, original, "utf-16le-bom");
  RegistryDocument before;
  // The parsed structure before the write, to compare key by key with the rewritten file.
  ASSERT_TRUE(parseRegistryDocument(readFile(path), before));

  ASSERT_EQ(file.setValue(RegistryRoot::currentUser, key, "Root", registryString, "new", 4),
            registryOk);
  std::string rewritten = readFile(path);
  ASSERT_GE(rewritten.size(), 2u);
  // FF FE is the UTF-16LE byte-order mark, so the file keeps its encoding.
  EXPECT_EQ(rewritten.substr(0, 2), "\xFF\xFE");
  RegistryDocument after;
  ASSERT_TRUE(parseRegistryDocument(rewritten, after));
  EXPECT_TRUE(after.utf16);
  // The new key of the current user is the only addition and comes after the keys already there,
  // so old indices still match.
  ASSERT_EQ(after.keys.size(), before.keys.size() + 1);
  for (size_t k = 0; k < before.keys.size(); ++k) {
    EXPECT_EQ(after.keys[k].root(), before.keys[k].root());
    EXPECT_EQ(after.keys[k].path(), before.keys[k].path());
    ASSERT_EQ(after.keys[k].values.size(), before.keys[k].values.size());
    for (size_t v = 0; v < before.keys[k].values.size(); ++v) {
      EXPECT_EQ(after.keys[k].values[v].name, before.keys[k].values[v].name);
      EXPECT_EQ(after.keys[k].values[v].type, before.keys[k].values[v].type);
      EXPECT_EQ(after.keys[k].values[v].data, before.keys[k].values[v].data);
    }
  }
  // "%X%\" is 4 bytes, é is 2 in UTF-8 and the zero 1, making 7.
  expectLookup(file,
               {RegistryRoot::localMachine, key, "Expand", registryOk, registryExpandString,
                std::string("%X%\\\xC3\xA9\0", 7)},
               "kept");
  expectLookup(
      file,
      {RegistryRoot::currentUser, key, "Root", registryOk, registryString, std::string("new\0", 4)},
      "written");

  // Nothing but the file itself is left in its directory.
  std::vector<std::string> names;
  // A rewrite leaves no temporary or backup file beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"settings.reg"});
}

TEST(RegistryWrite, FormatsAndReadsBackEveryKind) {
  RegistryDocument document;
  // One key in memory, formatted in six ways (version 5 or REGEDIT4, each plain, with a UTF-8 mark
  // or as UTF-16) and parsed back.
  document.keys.emplace_back("HKEY_CURRENT_USER", "A\\B");
  auto& values = document.keys[0].values;
  // Names with quotes and backslashes, a string without zero, one with CR LF, a one-byte dword, a
  // four-byte UTF-8 character, bytes that are no UTF-8, a binary long enough to wrap and an empty
  // value of no kind.
  values.push_back({"", registryString, std::string("default\0", 8)});
  values.push_back({"with \"quotes\" \\", registryString, std::string("x\\\"y\0", 5)});
  values.push_back({"no zero", registryString, "abc"});
  values.push_back({"line end", registryString, std::string("a\r\nb\0", 6)});
  values.push_back({"d", registryDword, "\x01\x02\x03\x04"});
  values.push_back({"short dword", registryDword, "\x01"});
  values.push_back({"e", registryExpandString, std::string("%A%\xC3\xA9\xF0\x9F\x98\x80\0", 9)});
  values.push_back({"odd bytes", registryExpandString, std::string("\xFF\xC3", 2)});
  values.push_back({"bin", registryBinary, std::string(100, '\x7f')});
  values.push_back({"none", registryNone, ""});
  for (bool version5 : {true, false}) {
    for (int encoding = 0; encoding < 3; ++encoding) {
      document.version5 = version5;
      document.utf8Bom = encoding == 1;
      document.utf16 = encoding == 2;
      RegistryDocument back;
      std::string bytes = formatRegistryDocument(document);
      ASSERT_TRUE(parseRegistryDocument(bytes, back));
      EXPECT_EQ(back.version5, version5);
      EXPECT_EQ(back.utf16, document.utf16);
      ASSERT_EQ(back.keys.size(), 1u);
      ASSERT_EQ(back.keys[0].values.size(), values.size());
      for (size_t v = 0; v < values.size(); ++v) {
        SCOPED_TRACE(values[v].name.str());
        EXPECT_EQ(back.keys[0].values[v].name, values[v].name);
        EXPECT_EQ(back.keys[0].values[v].type, values[v].type);
        // Bytes that are no UTF-8 cannot survive the UTF-16 form of a version 5 string kind.
        if (values[v].name == "odd bytes" && version5) continue;
        EXPECT_EQ(back.keys[0].values[v].data, values[v].data);
      }
    }
  }
}

TEST(RegistryWrite, DeletesAndRefusals) {
  TempDir dir;
  std::string path = dir / "r.reg";
  RegistryFile file(path);
  // Deleting from a file that does not exist reports not found and creates no file.
  EXPECT_EQ(file.deleteValue(RegistryRoot::currentUser, "K", "v"), registryNotFound);
  EXPECT_EQ(file.deleteKey(RegistryRoot::currentUser, "K"), registryNotFound);
  EXPECT_FALSE(std::filesystem::exists(path));

  writeFile(path,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"1\"\r\n\"w\"=\"2\"\r\n"
            "[HKEY_CURRENT_USER\\K\\Sub]\r\n[HKEY_LOCAL_MACHINE\\L]\r\n\"v\"=\"3\"\r\n");
  // Names and paths match in any letter case, so "k" and "V" find K and v.
  EXPECT_EQ(file.deleteValue(RegistryRoot::currentUser, "k", "V"), registryOk);
  EXPECT_EQ(file.deleteValue(RegistryRoot::currentUser, "K", "v"), registryNotFound);
  // A key with a subkey is refused; once K\Sub is gone, K can be deleted.
  EXPECT_EQ(file.deleteKey(RegistryRoot::currentUser, "K"), registryFailed);  // has a subkey
  EXPECT_EQ(file.deleteKey(RegistryRoot::currentUser, "K\\SUB"), registryOk);
  // L exists only under the local machine, not under the current user.
  EXPECT_EQ(file.deleteKey(RegistryRoot::currentUser, "L"), registryNotFound);
  EXPECT_EQ(file.deleteKey(RegistryRoot::currentUser, "K"), registryOk);
  RegistryDocument document;
  ASSERT_TRUE(parseRegistryDocument(readFile(path), document));
  // The rewrite keeps the REGEDIT4 header.
  EXPECT_FALSE(document.version5);
  ASSERT_EQ(document.keys.size(), 1u);
  EXPECT_EQ(document.keys[0].root(), "HKEY_LOCAL_MACHINE");

  // A file that is no export file is never overwritten.
  writeFile(path, "precious notes\n");
  EXPECT_EQ(file.setValue(RegistryRoot::currentUser, "K", "v", registryString, "x", 2),
            registryFailed);
  EXPECT_EQ(readFile(path), "precious notes\n");
  // A file with an empty path cannot be written.
  RegistryFile none("");
  EXPECT_EQ(none.setValue(RegistryRoot::currentUser, "K", "v", registryString, "x", 2),
            registryFailed);
}

TEST(RegistryWrite, WritesThroughASymbolicLink) {
  TempDir dir;
  writeFile(dir / "real.reg", "REGEDIT4\r\n");
  std::filesystem::create_symlink(dir / "real.reg", dir / "link.reg");
  RegistryFile file(dir / "link.reg");
  // The value is written into the target of the link; the link itself must remain a link.
  ASSERT_EQ(file.setValue(RegistryRoot::currentUser, "K", "v", registryString, "x", 2), registryOk);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.reg"));
  EXPECT_NE(readFile(dir / "real.reg").find("\"v\"=\"x\""), std::string::npos);
}

// The file is read once and answers from memory until a write of this object reads it afresh.
TEST(RegistryFile, ReadsTheFileOnceAndAnswersFromIt) {
  TempDir dir;
  std::string path = dir / "once.reg";
  writeFile(path, "REGEDIT4\r\n[HKCU\\K]\r\n\"v\"=\"first\"\r\n");
  RegistryFile file(path);
  expectLookup(
      file,
      {RegistryRoot::currentUser, "K", "v", registryOk, registryString, std::string("first\0", 6)},
      "first reading");
  RegistryKey open;
  ASSERT_EQ(file.openKey(RegistryRoot::currentUser, "K", open), registryOk);

  // Changes made by others afterwards are not seen; a writer reads the file afresh, and what
  // it wrote is what look-ups see from then on.
  writeFile(path, "REGEDIT4\r\n[HKCU\\K]\r\n\"v\"=\"second\"\r\n[HKCU\\L]\r\n");
  expectLookup(
      file,
      {RegistryRoot::currentUser, "K", "v", registryOk, registryString, std::string("first\0", 6)},
      "after a change by another");
  // L was added by the other writer after the first reading, so it is not seen yet.
  EXPECT_EQ(file.openKey(RegistryRoot::currentUser, "L", open), registryNotFound);
  ASSERT_EQ(file.openKey(RegistryRoot::currentUser, "K", open), registryOk);
  // The write reads the file again first, so the other writer's "second" and key L survive it and
  // become visible.
  ASSERT_EQ(file.setValue(RegistryRoot::currentUser, "K", "w", registryString, "new", 4),
            registryOk);
  expectLookup(
      file,
      {RegistryRoot::currentUser, "K", "v", registryOk, registryString, std::string("second\0", 7)},
      "after a write");
  RegistryKey other;
  EXPECT_EQ(file.openKey(RegistryRoot::currentUser, "L", other), registryOk);
  // A key opened before the write keeps the values it opened with.
  char buffer[16];
  int size = sizeof buffer;
  // The handle opened before the write still holds the values read at its opening: no w, and v
  // still "first".
  EXPECT_EQ(open.queryValue("w", nullptr, buffer, &size), registryNotFound);
  ASSERT_EQ(open.queryValue("v", nullptr, buffer, &size), registryOk);
  EXPECT_STREQ(buffer, "first");
}

namespace {

// One line of a generated export file, and what it means applied the plain way: keys in a
// list searched from the start, a deletion erasing what it names.
struct ModelKey {
  // One key of the model: its canonical root, its path as first written and its values in order.
  std::string root, path;
  std::vector<std::pair<std::string, std::string>> values;  // name, text
};

bool sameName(const std::string& a, const std::string& b) {
  // Names match when their lowercase copies are equal.
  return lowerCopy(a).str() == lowerCopy(b).str();
}

bool atOrBelow(const std::string& path, const std::string& key) {
  // An empty key covers the whole root; otherwise the path must match it or go on with a backslash
  // right after it, so "a\b" lies below "a" but "aB" does not.
  return key.empty() || sameName(path, key) ||
         (path.size() > key.size() && sameName(path.substr(0, key.size()), key) &&
          path[key.size()] == '\\');
}

}  // namespace

TEST(RegistryFile, KeyAndValueLinesMeanWhatTheyMeanInOrder) {
  // Short names in several letter cases, empty components and both roots, so that merges,
  // deletions of keys and of everything below them, and keys made again all occur; and paths
  // three parts deep of names that begin one another, so that deleted paths part at every
  // depth and within a name.
  const char* const roots[][2] = {{"HKCU", "HKEY_CURRENT_USER"},
                                  {"hkey_current_user", "HKEY_CURRENT_USER"},
                                  {"HKLM", "HKEY_LOCAL_MACHINE"},
                                  {"Other", "OTHER"}};
  const struct {
    std::vector<const char*> parts;
    size_t depth;
  } pathSets[] = {{{"a", "A", "b", ""}, 2}, {{"a", "aB", "b"}, 3}};
  const char* const names[] = {"x", "X", "y"};
  std::vector<std::vector<std::string>> pathLists;
  // Builds every path of up to depth parts: the first set gives 1 + 4 + 20 = 25 paths, the second
  // 1 + 3 + 12 + 48 = 64; an empty path joined at depth 1 gains a leading backslash.
  for (const auto& set : pathSets) {
    std::vector<std::string>& paths = pathLists.emplace_back(1, "");
    for (size_t depth = 0; depth < set.depth; ++depth) {
      size_t count = paths.size();
      for (size_t p = 0; p < count; ++p)
        for (const char* part : set.parts)
          paths.push_back(paths[p].empty() && depth == 0 ? part : paths[p] + "\\" + part);
    }
  }
  // A fixed seed makes the 3000 generated files the same on every run; the high bits of the state
  // are used.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::vector<std::string>& paths = pathLists[static_cast<size_t>(round) % 2];
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    std::vector<ModelKey> model;
    int current = -1;
    // Kind 0 deletes a key, 1 to 3 open one, 4 deletes a value and 5 to 9 set one.
    for (int line = 0, lines = 1 + static_cast<int>(next(24)); line < lines; ++line) {
      uint32_t kind = next(10);
      if (kind < 4) {  // a key line, sometimes a deletion
        const auto& root = roots[next(4)];
        std::string path = paths[next(static_cast<uint32_t>(paths.size()))];
        while (!path.empty() && path.back() == '\\') path.pop_back();
        bool remove = kind == 0;
        text += std::string(remove ? "[-" : "[") + root[0] + (path.empty() ? "" : "\\") + path +
                "]\r\n";
        // Every key line, deletion or not, ends the current key, so value lines after a deletion
        // belong to no key.
        current = -1;
        if (remove) {
          // A deletion removes the named key and every key below it under the same root.
          std::erase_if(model, [&](const ModelKey& k) {
            return k.root == root[1] && atOrBelow(k.path, path);
          });
          continue;
        }
        // A later line naming an existing key in any case reopens it, and the key keeps its first
        // spelling.
        for (size_t k = 0; k < model.size(); ++k)
          if (model[k].root == root[1] && sameName(model[k].path, path)) current = int(k);
        if (current < 0) {
          model.push_back({root[1], path, {}});
          current = static_cast<int>(model.size()) - 1;
        }
      } else {  // a value line, sometimes a deletion
        std::string name = names[next(3)];
        bool remove = kind == 4;
        // The line number as data tells apart the values that replace one another.
        std::string data = std::to_string(line);
        text += "\"" + name + "\"=" + (remove ? "-" : "\"" + data + "\"") + "\r\n";
        if (current < 0) continue;
        auto& values = model[static_cast<size_t>(current)].values;
        auto found = std::find_if(values.begin(), values.end(),
                                  [&](const auto& v) { return sameName(v.first, name); });
        if (remove) {
          if (found != values.end()) values.erase(found);
        } else if (found != values.end()) {
          *found = {name, data};
        } else {
          values.push_back({name, data});
        }
      }
    }
    SCOPED_TRACE(text);
    RegistryDocument parsed;
    ASSERT_TRUE(parseRegistryDocument(text, parsed));
    // A copy keeps its roots' names when the original is gone.
    RegistryDocument document = parsed;
    parsed = RegistryDocument();
    ASSERT_EQ(document.keys.size(), model.size());
    for (size_t k = 0; k < model.size(); ++k) {
      EXPECT_EQ(document.keys[k].root(), model[k].root);
      EXPECT_EQ(document.keys[k].path(), model[k].path);
      ASSERT_EQ(document.keys[k].values.size(), model[k].values.size());
      for (size_t v = 0; v < model[k].values.size(); ++v) {
        EXPECT_EQ(document.keys[k].values[v].name, model[k].values[v].first);
        // String data read back carries its terminating zero.
        EXPECT_EQ(document.keys[k].values[v].data, model[k].values[v].second + '\0');
      }
    }
    // Each key is found by its number, and the paths with keys below them are known.
    for (const char* root : {"HKEY_CURRENT_USER", "hkey_local_machine", "other"}) {
      for (const std::string& path : paths) {
        std::string wanted(registryKeyPath(path));
        int32_t expected = -1;
        bool below = false;
        for (size_t k = 0; k < model.size(); ++k) {
          if (!sameName(model[k].root, root)) continue;
          if (sameName(model[k].path, wanted)) expected = static_cast<int32_t>(k);
          // below holds when some key of this root lies strictly under the wanted path.
          below =
              below || (model[k].path.size() > wanted.size() && atOrBelow(model[k].path, wanted));
        }
        RegistryKeyPlace place = findRegistryKey(document, root, wanted);
        EXPECT_EQ(place.key, expected) << root << "\\" << wanted;
        EXPECT_EQ(place.subkeys, below) << root << "\\" << wanted;
      }
    }
  }
}

TEST(RegistryFile, RootsThatBeginOneAnotherStayApart) {
  // Each key line names its root anew, even where it begins like the root of the line before.
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "[HKCU\\a]\r\n[HKCUX\\b]\r\n[HKCU]\r\n[\\lost]\r\n[HKCUX]\r\n[HKCU\\c\\]\r\n[HKCUX\\b\\c]"
      "\r\n";
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"HKEY_CURRENT_USER", "a"}, {"HKCUX", "b"},   {"HKEY_CURRENT_USER", ""}, {"HKCUX", ""},
      {"HKEY_CURRENT_USER", "c"}, {"HKCUX", "b\\c"}};
  RegistryDocument document;
  ASSERT_TRUE(parseRegistryDocument(text, document));
  ASSERT_EQ(document.keys.size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_EQ(document.keys[k].root(), expected[k].first) << k;
    EXPECT_EQ(document.keys[k].path(), expected[k].second) << k;
    EXPECT_EQ(findRegistryKey(document, expected[k].first, expected[k].second).key,
              static_cast<int32_t>(k))
        << k;
  }
}
