// Settings profile: environment override, registry lookup, expansion, cache, and the writers.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "config/config.h"
#include "tests/config/scoped_state.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// The key path a profile takes after Config::resolve("qnczolv.exe"), which SetUp selects. Registry
// text built under it is therefore what a default profile in these tests reads.
const char* const cppIdeKey = "SOFTWARE\\Orv\\Quenterra C++\\4.0";

// Turns a possibly null answer into an optional that holds a copy of the text. EXPECT_EQ can then
// compare "no value" (nullptr) with std::nullopt and print both sides, and later changes to the
// pointed-to text do not alter the result.
std::optional<std::string> answer(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// Each test starts with no process profile and the edition it asks for, and leaves no profile
// behind: the profile is process-wide, as it is in a run.
class SettingsTest : public ::testing::Test {
 protected:
  // The variables unset here are names the profile would take from the environment in place of the
  // registry, so a value left by the calling shell cannot change a test. env records each
  // variable's earlier state before changing it.
  void SetUp() override {
    resetProfile();
    for (const char* name : {"HTML_DOC_ROOT", "SAMPLE_ROOT", "Directory", "RLMTSBASE",
                             "QNCZOLV_HLP", "ZOLV_HLP", "ZOLV_REGISTRY"})
      env.unset(name);
    // ZOLV_REGISTRY was saved twice, once by unset and once by set. The destructor restores in
    // reverse order, so the state from before the test is the last one written back.
    env.set("ZOLV_REGISTRY", registryPath);
    useEdition("qnczolv.exe");
  }
  // TearDown runs before the members are destroyed, so the profile is deleted while the
  // environment and the temporary directory still exist.
  void TearDown() override { resetProfile(); }

  // settingsProfile is the process-wide profile that the static entry points create on first use.
  // Nulling it after delete lets the next static call build a new one from the current edition and
  // file. A second call deletes nullptr, which does nothing.
  static void resetProfile() {
    delete settingsProfile;
    settingsProfile = nullptr;
  }
  // Sets the edition flags as a run of that program does, without leaving its profile.
  void useEdition(const char* program) {
    // Config::resolve sets the edition flags from the program name. Any profile present after that
    // call is dropped, so a profile built afterwards reads the flags just set.
    Config::resolve(program);
    resetProfile();
  }
  // writeFile replaces the whole file, so each call gives the full registry. The text after the
  // header line and blank line supplies the sections, with CRLF line ends.
  void writeRegistry(const std::string& text) {
    writeFile(registryPath, "Windows Registry Editor Version 5.00\r\n\r\n" + text);
  }

  // dir is declared before registryPath, so it is built first and can supply the path. env is
  // declared last, so it is destroyed first and restores the variables before the directory goes.
  TempDir dir;
  std::string registryPath = dir / "registry.reg";
  ScopedEnvironment env;
};

}  // namespace

// add answers 1 for a new key and 0 for an existing one, keeping the first value, so "b" stays
// "1". Keys are case-sensitive here: "B" and "b" are separate entries. Iteration is in byte order:
// "" first, then "B" (0x42) before "a" (0x61) and "b".
TEST(SettingsCache, AddsWithoutReplacingAndWalksInByteOrder) {
  SettingsCache cache(20);
  EXPECT_EQ(cache.expectedSize(), 20);
  EXPECT_EQ(cache.add("b", "1"), 1);
  EXPECT_EQ(cache.add("b", "2"), 0);
  EXPECT_EQ(cache.add("B", "3"), 1);
  EXPECT_EQ(cache.add("a", "4"), 1);
  EXPECT_EQ(cache.add("", "5"), 1);
  EXPECT_TRUE(cache.containsKey("b"));
  EXPECT_FALSE(cache.containsKey("c"));
  ASSERT_NE(cache.elementWithKey("b"), nullptr);
  EXPECT_EQ(cache.elementWithKey("b")->value, "1");
  EXPECT_EQ(cache.elementWithKey("x"), nullptr);
  std::vector<std::string> names;
  for (const SettingEntry& entry : cache) names.push_back(entry.name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"", "B", "a", "b"}));
  // More entries than expected are welcome.
  for (int i = 0; i < 50; ++i) cache.add("k" + std::to_string(i), "v");
  // The 4 distinct keys from above plus k0 to k49 give 54. expectedSize of 20 is not a limit.
  EXPECT_EQ(cache.size(), 54);
}

// The program name picks the edition, and the edition picks the key path. An unrecognised name
// like zolv.exe gets only the bare prefix. Every new profile starts with an empty cache.
TEST_F(SettingsTest, KeyPathFollowsTheEditionFlags) {
  struct Case {
    const char* program;
    const char* keyPath;
  } cases[] = {
      {"qnczolv.exe", "SOFTWARE\\Orv\\Quenterra C++\\4.0"},
      {"oqjzolv.exe", "SOFTWARE\\Orv\\Quenterra for Java for Windows\\2.0"},
      {"cppzolv36.exe", "SOFTWARE\\Orv\\Orv C and C++ Compilers\\3.6"},
      {"tszolv.exe", "SOFTWARE\\Orv\\Tessellane\\CURRENT_VERSION"},
      {"zolv.exe", "SOFTWARE\\Orv\\"},
  };
  for (const Case& c : cases) {
    useEdition(c.program);
    // Built after useEdition, so it sees that edition. Being declared in the loop body, it is
    // destroyed before the next case.
    SettingsProfile profile;
    EXPECT_STREQ(profile.keyPath, c.keyPath) << c.program;
    ASSERT_NE(profile.cache, nullptr);
    EXPECT_EQ(profile.cache->size(), 0);
  }
}

// A section is looked up under the current user first, and only if that key is missing under the
// local machine. Names and sections are matched without regard to case. %VAR% references are
// expanded, and values of 255 characters or more are refused. Under the sections' keys,
// "Directory" exists only for the machine, and "Plain" sits in COMMON, which a null section
// selects.
TEST_F(SettingsTest, ReadsTheRegistryAsTheEditionSees) {
  std::string key = cppIdeKey;
  writeRegistry("[HKEY_CURRENT_USER\\" + key +
                "\\HLP]\r\n"
                "\"HTML_DOC_ROOT\"=\"C:\\\\user\\\\doc\"\r\n"
                "\"Drive\"=\"%ZOLV_T_DRIVE%\\\\docs\"\r\n"
                "\"Undefined\"=\"%ZOLV_T_UNSET%\\\\docs\"\r\n"
                "\"Long254\"=\"" +
                std::string(254, 'a') +
                "\"\r\n"
                "\"Long255\"=\"" +
                std::string(255, 'b') +
                "\"\r\n"
                "\"GrowsTooLong\"=\"" +
                std::string(200, 'c') +
                "%ZOLV_T_BIG%\"\r\n"
                "\"Number\"=dword:00636261\r\n"
                "\"Bytes\"=hex:61,62,63\r\n"
                "[HKEY_LOCAL_MACHINE\\" +
                key +
                "\\HLP]\r\n"
                "\"MachineOnly\"=\"not looked at: the user's key exists\"\r\n"
                "[HKEY_LOCAL_MACHINE\\" +
                key +
                "\\Install]\r\n"
                "\"Directory\"=\"D:\\\\ide\"\r\n"
                "[HKEY_CURRENT_USER\\" +
                key +
                "\\COMMON]\r\n"
                "\"Plain\"=\"common\"\r\n");
  // With ZOLV_T_DRIVE as "C:", "%ZOLV_T_DRIVE%\docs" expands to C:\docs. ZOLV_T_UNSET has no
  // value, so its reference is left as written.
  env.set("ZOLV_T_DRIVE", "C:");
  env.unset("ZOLV_T_UNSET");
  // The 60 characters of expansion after 200 would make 260, over the limit. The value is
  // therefore answered unexpanded, as the GrowsTooLong row expects.
  env.set("ZOLV_T_BIG", std::string(60, 'x'));
  struct Case {
    const char* name;
    const char* section;
    std::optional<std::string> expected;
  } cases[] = {
      {"HTML_DOC_ROOT", "HLP", "C:\\user\\doc"},
      {"html_doc_root", "hlp", "C:\\user\\doc"},
      {"Directory", "Install", "D:\\ide"},  // only the local machine has the key
      {"MachineOnly", "HLP", std::nullopt},
      {"Drive", "HLP", "C:\\docs"},
      {"Undefined", "HLP", "%ZOLV_T_UNSET%\\docs"},
      {"Long254", "HLP", std::string(254, 'a')},
      {"Long255", "HLP", std::nullopt},
      {"GrowsTooLong", "HLP", std::string(200, 'c') + "%ZOLV_T_BIG%"},
      {"Number", "HLP", "abc"},  // the kind is not examined
      {"Bytes", "HLP", "abc"},   // no zero: all of the bytes
      {"Plain", nullptr, "common"},
      {"Missing", "HLP", std::nullopt},
      {"Anything", "NoSuchSection", std::nullopt},
  };
  // One profile serves every row. The lowercase html_doc_root row is answered by the cache entry
  // that the first row made. The Number row shows the raw bytes of dword 0x00636261, stored
  // little-endian as 61 62 63 00, read as text up to the zero.
  SettingsProfile profile;
  for (const Case& c : cases)
    EXPECT_EQ(answer(profile.readSetting(c.name, c.section)), c.expected) << c.name;
}

TEST_F(SettingsTest, EnvironmentTakesThePlaceOfTheRegistry) {
  writeRegistry("[HKEY_CURRENT_USER\\" + std::string(cppIdeKey) +
                "\\HLP]\r\n\"HTML_DOC_ROOT\"=\"C:\\\\reg\"\r\n\"Other\"=\"reg\"\r\n");
  // An empty variable still counts as set: the answer is "", not the registry's C:\reg.
  env.set("HTML_DOC_ROOT", "");
  env.set("Directory", "E:\\env");
  env.set("Other", "%ZOLV_T_DRIVE%");
  env.set("ZOLV_T_DRIVE", "C:");
  SettingsProfile profile;
  EXPECT_EQ(answer(profile.readSetting("HTML_DOC_ROOT", "HLP")), "");
  EXPECT_EQ(answer(profile.readSetting("Directory", "Install")), "E:\\env");
  EXPECT_EQ(answer(profile.readSetting("Other", "HLP")), "%ZOLV_T_DRIVE%");  // not expanded
  // Answers from the environment are not cached. So once the variable is unset below, the registry
  // answers.
  EXPECT_EQ(profile.cache->size(), 0);
  // The variable's name must match exactly; the registry's value names need not.
  EXPECT_EQ(answer(profile.readSetting("other", "HLP")), "reg");
  env.unset("HTML_DOC_ROOT");
  EXPECT_EQ(answer(profile.readSetting("HTML_DOC_ROOT", "HLP")), "C:\\reg");

  // Without a known edition only the environment answers.
  useEdition("zolv.exe");
  // For zolv.exe the registry is not consulted. HTML_DOC_ROOT, now unset, gives nothing, while
  // Directory still comes from the environment.
  SettingsProfile generic;
  EXPECT_EQ(answer(generic.readSetting("HTML_DOC_ROOT", "HLP")), std::nullopt);
  EXPECT_EQ(answer(generic.readSetting("Directory", "Install")), "E:\\env");
}

TEST_F(SettingsTest, CacheAnswersTheFirstValueAndSkipsFailures) {
  std::string head = "[HKEY_CURRENT_USER\\" + std::string(cppIdeKey) + "\\HLP]\r\n";
  writeRegistry(head + "\"HTML_DOC_ROOT\"=\"first\"\r\n");
  SettingsProfile profile;
  // The pointer is kept to show that later reads hand back the same stored text, not a fresh copy.
  const char* first = profile.readSetting("HTML_DOC_ROOT", "HLP");
  EXPECT_EQ(answer(first), "first");
  EXPECT_EQ(answer(profile.readSetting("SAMPLE_ROOT", "HLP")), std::nullopt);

  // The registry changes through the profile's own writer (a change by others is not seen:
  // the file is read once).
  EXPECT_EQ(profile.setString("HTML_DOC_ROOT", "HLP", "second"), 0);
  // setString answers 0 on success and writes the file at once.
  EXPECT_EQ(profile.setString("SAMPLE_ROOT", "HLP", "S:\\s"), 0);
  // The same pointer and text come back although the file now says "second". The cache answered,
  // and its key ignores case, as the next line shows with "Html_Doc_Root" and "hlP".
  EXPECT_EQ(profile.readSetting("HTML_DOC_ROOT", "HLP"), first);
  EXPECT_EQ(profile.readSetting("Html_Doc_Root", "hlP"), first);
  EXPECT_EQ(answer(first), "first");
  // A failed read left no entry, so the registry is asked again.
  EXPECT_EQ(answer(profile.readSetting("SAMPLE_ROOT", "HLP")), "S:\\s");
  std::vector<std::string> names;
  for (const SettingEntry& entry : *profile.cache) names.push_back(entry.name.str());
  // Cache keys are the lowercased section and name joined by a backslash, walked in byte order, so
  // "hlp\html_doc_root" comes before "hlp\sample_root".
  EXPECT_EQ(names, (std::vector<std::string>{"hlp\\html_doc_root", "hlp\\sample_root"}));
}

// A missing ZOLV_REGISTRY, or a path to a file that does not exist, gives no value rather than an
// error. The same profile is asked twice because a failed read is not cached.
TEST_F(SettingsTest, NoRegistryFileGivesNoValues) {
  env.unset("ZOLV_REGISTRY");
  SettingsProfile profile;
  EXPECT_EQ(answer(profile.readSetting("HTML_DOC_ROOT", "HLP")), std::nullopt);
  env.set("ZOLV_REGISTRY", dir / "missing.reg");
  EXPECT_EQ(answer(profile.readSetting("HTML_DOC_ROOT", "HLP")), std::nullopt);
}

TEST_F(SettingsTest, WritersDeletersAndTypedReaders) {
  SettingsProfile profile;
  char buffer[64];
  int32_t number = 0;
  EXPECT_EQ(profile.getString("Name", "S", buffer, sizeof buffer), -1);  // no file yet

  EXPECT_EQ(profile.setString("Name", "S", "value"), 0);
  EXPECT_EQ(profile.getString("name", "s", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "value");
  EXPECT_EQ(profile.getString("Name", "S", buffer, 6), 0);   // "value" and its zero fit
  EXPECT_EQ(profile.getString("Name", "S", buffer, 5), -1);  // they do not
  // The writer names the hive in full and appends the section to the edition's key path, with CRLF
  // line ends.
  std::string text = readFile(registryPath);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Orv\\Quenterra C++\\4.0\\S]\r\n"
                      "\"Name\"=\"value\""),
            std::string::npos)
      << text;

  // setValue stores exactly the given count of bytes: 3 of "abcdef" reads back as "abc". Counts of
  // 0 or below are refused.
  EXPECT_EQ(profile.setValue("Part", "S", "abcdef", 3), 0);  // no terminating zero
  EXPECT_EQ(profile.getString("Part", "S", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(profile.getString("Part", "S", buffer, 3), -1);  // no room for the zero
  EXPECT_EQ(profile.setValue("Part", "S", "abc", 0), -1);
  EXPECT_EQ(profile.setValue("Part", "S", "abc", -1), -1);

  // A null section means COMMON, as the read on the next line shows. The getString further down
  // shows that an integer also reads as a string.
  EXPECT_EQ(profile.setInteger("Count", nullptr, -2), 0);
  EXPECT_EQ(profile.getInteger("Count", "COMMON", number), 0);
  EXPECT_EQ(number, -2);
  EXPECT_EQ(profile.getInteger("Name", "S", number), -1);  // a string is no number
  EXPECT_EQ(profile.getString("Count", nullptr, buffer, sizeof buffer), 0);

  // Value names are deleted without regard to case. A second delete of the same name answers -1
  // because the value is gone.
  EXPECT_EQ(profile.deleteValue("NAME", "S"), 0);
  EXPECT_EQ(profile.deleteValue("Name", "S"), -1);
  EXPECT_EQ(profile.getString("Name", "S", buffer, sizeof buffer), -1);
  // Deleting a section removes all of its values: "Part" is gone afterwards. Deleting the section
  // again fails.
  EXPECT_EQ(profile.deleteSection("S"), 0);
  EXPECT_EQ(profile.deleteSection("S"), -1);
  EXPECT_EQ(profile.getString("Part", "S", buffer, sizeof buffer), -1);
  EXPECT_EQ(profile.deleteSection(nullptr), 0);  // COMMON
  EXPECT_EQ(profile.getInteger("Count", nullptr, number), -1);

  // The typed readers fall back to the local machine when the user's key does not open. (A
  // new profile reads the file that was written meanwhile.)
  writeRegistry("[HKLM\\" + std::string(cppIdeKey) +
                "\\M]\r\n\"N\"=dword:00000007\r\n"
                "\"T\"=\"machine\"\r\n");
  // The file header may name the hive as HKLM (and HKCU further down), not only in full.
  SettingsProfile machine;
  EXPECT_EQ(machine.getInteger("N", "M", number), 0);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(machine.getString("T", "M", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "machine");
  // Writes go to the current user, leaving the machine's value in place.
  EXPECT_EQ(machine.setString("T", "M", "user"), 0);
  EXPECT_EQ(machine.getString("T", "M", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "user");
  EXPECT_EQ(machine.deleteSection("M"), 0);
  EXPECT_EQ(machine.getString("T", "M", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "machine");

  // A section that would make the sub-key longer than 255 characters is refused.
  std::string longSection(255 - std::strlen(cppIdeKey), 's');
  EXPECT_EQ(machine.setString("X", longSection.c_str(), "x"), -1);
  EXPECT_EQ(answer(machine.readSetting("X", longSection.c_str())), std::nullopt);
  longSection.pop_back();
  EXPECT_EQ(machine.setString("X", longSection.c_str(), "x"), 0);
  EXPECT_EQ(answer(machine.readSetting("X", longSection.c_str())), "x");
}

// With no edition key path, every registry call answers -1 and no registry file is created.
TEST_F(SettingsTest, UnknownEditionTouchesNoRegistry) {
  useEdition("zolv.exe");
  SettingsProfile profile;
  char buffer[16];
  int32_t number;
  EXPECT_EQ(profile.setString("A", "S", "x"), -1);
  EXPECT_EQ(profile.setValue("A", "S", "x", 1), -1);
  EXPECT_EQ(profile.setInteger("A", "S", 1), -1);
  EXPECT_EQ(profile.getString("A", "S", buffer, sizeof buffer), -1);
  EXPECT_EQ(profile.getInteger("A", "S", number), -1);
  EXPECT_EQ(profile.deleteSection("S"), -1);
  EXPECT_EQ(profile.deleteValue("A", "S"), -1);
  EXPECT_FALSE(std::filesystem::exists(registryPath));
  // The environment is no registry operation.
  env.unset("ZOLV_T_PUT");
  EXPECT_EQ(profile.putEnvironment("ZOLV_T_PUT", "a=b"), 0);
  EXPECT_STREQ(std::getenv("ZOLV_T_PUT"), "a=b");
  // An empty name, or a name containing "=", is refused. A value containing "=" is accepted.
  EXPECT_EQ(profile.putEnvironment("", "x"), -1);
  EXPECT_EQ(profile.putEnvironment("A=B", "x"), -1);
}

// The static entry points create settingsProfile on first use and keep using that same object
// afterwards.
TEST_F(SettingsTest, StaticEntriesShareOneProfile) {
  writeRegistry("[HKCU\\" + std::string(cppIdeKey) + "\\HLP]\r\n\"HTML_DOC_ROOT\"=\"C:\\\\r\"\r\n");
  ASSERT_EQ(settingsProfile, nullptr);
  EXPECT_EQ(answer(readProfileSetting("HTML_DOC_ROOT", "HLP")), "C:\\r");
  SettingsProfile* created = settingsProfile;
  ASSERT_NE(created, nullptr);
  // The first static read put one entry in the shared profile's cache.
  EXPECT_EQ(created->cache->size(), 1);

  char buffer[32];
  int32_t number = 0;
  EXPECT_EQ(setProfileString("S", "X", "text"), 0);
  EXPECT_EQ(getProfileString("S", "X", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "text");
  EXPECT_EQ(setProfileValue("V", "X", "ab", 2), 0);
  EXPECT_EQ(setProfileInteger("I", "X", 12), 0);
  EXPECT_EQ(getProfileInteger("I", "X", number), 0);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(deleteProfileValue("I", "X"), 0);
  EXPECT_EQ(deleteProfileSection("X"), 0);
  env.unset("ZOLV_T_PUT");
  EXPECT_EQ(putProfileEnvironment("ZOLV_T_PUT", "1"), 0);
  EXPECT_STREQ(std::getenv("ZOLV_T_PUT"), "1");
  // None of the static calls replaced the profile.
  EXPECT_EQ(settingsProfile, created);
  // The profile's cache still answers the first value.
  writeRegistry("");
  EXPECT_EQ(answer(readProfileSetting("HTML_DOC_ROOT", "HLP")), "C:\\r");

  // Each static entry creates the profile when there is none.
  using Entry = void (*)();
  // Captureless lambdas convert to plain function pointers. Each calls one static entry with
  // arguments that need no earlier state. Results are ignored, since only the profile's creation
  // is checked.
  Entry entries[] = {
      [] { setProfileValue("a", nullptr, "x", 1); },
      [] { setProfileString("a", nullptr, "x"); },
      [] { setProfileInteger("a", nullptr, 1); },
      [] {
        char b[4];
        getProfileString("a", nullptr, b, 4);
      },
      [] {
        int32_t n;
        getProfileInteger("a", nullptr, n);
      },
      [] { deleteProfileSection(nullptr); },
      [] { deleteProfileValue("a", nullptr); },
      [] { putProfileEnvironment("ZOLV_T_PUT", "2"); },
  };
  for (Entry entry : entries) {
    // Resetting before each entry means a non-null profile afterwards can only come from that
    // entry.
    resetProfile();
    entry();
    EXPECT_NE(settingsProfile, nullptr);
  }
}
