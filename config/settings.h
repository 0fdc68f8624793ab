// Registry settings of the named editions, read through an environment override and a cache.
#pragma once

#include <cstdint>
#include <set>

#include "platform/registry.h"
#include "platform/shared_string.h"

// One cached setting: "section\name" in lower case, and the text it answered the first time.
struct SettingEntry {
  SharedString name;
  SharedString value;
};

// A set of entries with unique names, kept in byte order of the names. Entries are never
// changed or removed, so a pointer to one stays valid as long as the cache.
class SettingsCache {
 public:
  // `expectedSize` is a sizing hint, not a bound.
  explicit SettingsCache(int expectedSize) : expectedSize_(expectedSize) {}
  SettingsCache(const SettingsCache&) = delete;
  SettingsCache& operator=(const SettingsCache&) = delete;

  // Inserts the entry unless one of that name is present; 1 when it inserted, 0 when not (the
  // present entry keeps its value).
  int add(const SharedString& name, const SharedString& value);
  bool containsKey(const SharedString& name) const;
  // The entry of that name, or null.
  const SettingEntry* elementWithKey(const SharedString& name) const;
  int size() const { return static_cast<int>(entries_.size()); }
  int expectedSize() const { return expectedSize_; }

  // Walks the entries in byte order of their names.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  struct ByName {
    using is_transparent = void;
    bool operator()(const SettingEntry& a, const SettingEntry& b) const { return a.name < b.name; }
    bool operator()(const SettingEntry& a, const SharedString& b) const { return a.name < b; }
    bool operator()(const SharedString& a, const SettingEntry& b) const { return a < b.name; }
  };
  int expectedSize_;
  std::set<SettingEntry, ByName> entries_;
};

// The settings of the run's edition: values of the registry key
// SOFTWARE\Orv\<product>\<version>\<section>, under the current user or else the local machine.
// A null section stands for "COMMON". Every registry operation answers -1 (or null) while
// isKnownEdition is 0. The registry is the export file named by the environment variable
// ZOLV_REGISTRY, read once for the profile's life.
class SettingsProfile {
 public:
  // Creates the empty cache, builds keyPath from the edition flags that Config::resolve set,
  // and takes the registry file's name from ZOLV_REGISTRY (no file when unset or empty).
  SettingsProfile();
  ~SettingsProfile();
  SettingsProfile(const SettingsProfile&) = delete;
  SettingsProfile& operator=(const SettingsProfile&) = delete;

  // The setting's text: the environment variable named `name` when it is set (also when empty),
  // else the registry value with %NAME% references expanded, read once and then answered from
  // the cache. Null when there is no value. The text stays valid until the process ends.
  const char* readSetting(const char* name, const char* section);

  // Writes a string value of `length` bytes under the current user, creating the section key.
  // -1 also for a length of 0 or less.
  int setValue(const char* name, const char* section, const char* value, int length);
  // Writes a string value with its terminating zero.
  int setString(const char* name, const char* section, const char* value);
  // Writes a 32-bit number.
  int setInteger(const char* name, const char* section, int32_t value);
  // Reads a value into `buffer` (`bufferSize` bytes), zero-terminated, from the current user's
  // key or, when that does not open, the local machine's. -1 when there is none or it does not
  // fit with a terminating zero.
  int getString(const char* name, const char* section, char* buffer, int bufferSize);
  // Reads a 32-bit number (a dword value) as getString finds its key.
  int getInteger(const char* name, const char* section, int32_t& value);
  // Deletes the section key (one without subkeys) under the current user.
  int deleteSection(const char* section);
  // Deletes one value under the current user.
  int deleteValue(const char* name, const char* section);
  // Adds "name=value" to the process environment; works for every edition. 0, or -1.
  int putEnvironment(const char* name, const char* value);

  SettingsCache* cache;   // owned
  char keyPath[256];      // SOFTWARE\Orv\<product>\<version>
  RegistryFile registry;  // the settings' registry
};

// The profile of the process: null until the first call of an entry below.
extern SettingsProfile* settingsProfile;

// readSetting of the process's profile, which is created first when needed.
const char* readProfileSetting(const char* name, const char* section);

// The other operations of the process's profile, which is created first when needed.
int setProfileValue(const char* name, const char* section, const char* value, int length);
int setProfileString(const char* name, const char* section, const char* value);
int setProfileInteger(const char* name, const char* section, int32_t value);
int getProfileString(const char* name, const char* section, char* buffer, int bufferSize);
int getProfileInteger(const char* name, const char* section, int32_t& value);
int deleteProfileSection(const char* section);
int deleteProfileValue(const char* name, const char* section);
int putProfileEnvironment(const char* name, const char* value);
