// The settings profile: environment override, registry lookup with expansion, and the cache.
#include "config/settings.h"

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "platform/environment.h"

// It is created by the first call of any entry below; keyPath is then fixed from the edition flags
// of that moment, while isKnownEdition is read again on every call.
SettingsProfile* settingsProfile = nullptr;

namespace {

// The registry reads values and expansions into buffers of this size, terminating zero included.
constexpr int valueBufferSize = 255;
// The longest sub-key text: the key path, a backslash and the section.
constexpr int longestSubKey = 255;

// The sub-key of a section below the edition's key path; false when it would be too long.
bool sectionKey(const SettingsProfile& profile, const char* section, SharedString& subKey) {
  // A null section becomes COMMON, and a text longer than 255 characters fails rather than being
  // cut short.
  subKey = SharedString(profile.keyPath) + "\\" + (section ? section : "COMMON");
  return subKey.length() <= longestSubKey;
}

// Opens the section key under the current user or, when that fails, the local machine.
bool openSection(SettingsProfile& profile, const char* section, RegistryKey& key) {
  SharedString subKey;
  if (!sectionKey(profile, section, subKey)) return false;
  // The local machine's key is tried only when the current user's key does not open.
  return profile.registry.openKey(RegistryRoot::currentUser, subKey, key) == registryOk ||
         profile.registry.openKey(RegistryRoot::localMachine, subKey, key) == registryOk;
}

SettingsProfile& profile() {
  // It is created on first use, so no setting may be read before Config::resolve has set the
  // edition flags.
  if (!settingsProfile) settingsProfile = new SettingsProfile;
  return *settingsProfile;
}

}  // namespace

int SettingsCache::add(const SharedString& name, const SharedString& value) {
  // std::set::insert reports false in .second when the name is present, and the present entry is
  // left unchanged.
  return entries_.insert(SettingEntry{name, value}).second ? 1 : 0;
}

bool SettingsCache::containsKey(const SharedString& name) const {
  return entries_.find(name) != entries_.end();
}

const SettingEntry* SettingsCache::elementWithKey(const SharedString& name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &*found;
}

SettingsProfile::SettingsProfile()
    : cache(new SettingsCache(20)), keyPath{}, registry(getEnvString("ZOLV_REGISTRY")) {
  const char* product = nullptr;
  const char* version = nullptr;
  // Config::resolve sets at most one of these flags, so the order of the tests does not choose
  // between editions.
  if (isCppIdeEdition) {
    product = "Quenterra C++", version = "4.0";
  } else if (isCompilersEdition) {
    product = "Orv C and C++ Compilers", version = "3.6";
  } else if (isJavaIdeEdition) {
    product = "Quenterra for Java for Windows", version = "2.0";
  } else if (isBrokerEdition) {
    product = "Tessellane", version = "CURRENT_VERSION";
  }
  // With no edition flag the key path has no product or version part; snprintf cuts any longer
  // path at 255 characters.
  if (product)
    std::snprintf(keyPath, sizeof keyPath, "SOFTWARE\\Orv\\%s\\%s", product, version);
  else
    std::snprintf(keyPath, sizeof keyPath, "SOFTWARE\\Orv\\");
}

SettingsProfile::~SettingsProfile() { delete cache; }

const char* SettingsProfile::readSetting(const char* name, const char* section) {
  if (!name) return nullptr;
  // An environment variable of the setting's name takes the place of the registry value.
  if (const char* text = environmentText(name)) return text;
  // Nothing below raises an exception of its own (running out of memory ends the process), so
  // every failure answers null here.
  if (!isKnownEdition) return nullptr;
  if (!section) section = "COMMON";
  // The key is lower-cased so that differently cased sections and names share one entry: a null
  // section with "HTML_DOC_ROOT" gives "common\html_doc_root".
  SharedString cacheKey = lowerCopy(SharedString(section) + "\\" + name);
  // The text lives in a cache entry that is never removed, so the pointer outlives this call; the
  // environment check above still wins over a cached value.
  if (const SettingEntry* entry = cache->elementWithKey(cacheKey)) return entry->value.c_str();

  RegistryKey key;
  if (!openSection(*this, section, key)) return nullptr;
  char raw[valueBufferSize];
  int size = valueBufferSize;
  // On entry size holds the buffer's capacity, and on return it holds the number of bytes the
  // value filled.
  int result = key.queryValue(name, nullptr, raw, &size);
  key.close();
  // A failed read is not cached, so the next call asks the registry again.
  if (result != registryOk) return nullptr;
  // The value's kind is not examined: its bytes are text up to the first zero.
  SharedString text(raw, strnlen(raw, static_cast<size_t>(size)));

  char expanded[valueBufferSize];
  int needed = expandEnvironmentReferences(text.c_str(), expanded, valueBufferSize);
  // When expansion fails (0) or does not fit in 255, the unexpanded text is cached instead.
  SharedString value = needed > 0 && needed <= valueBufferSize ? SharedString(expanded) : text;

  cache->add(cacheKey, value);
  // The pointer is taken from the cache entry, not from the local value, which ends with this
  // call.
  const SettingEntry* entry = cache->elementWithKey(cacheKey);
  return entry ? entry->value.c_str() : nullptr;
}

int SettingsProfile::setValue(const char* name, const char* section, const char* value,
                              int length) {
  SharedString subKey;
  if (!isKnownEdition || !name || !value || length <= 0 || !sectionKey(*this, section, subKey))
    return -1;
  return registry.setValue(RegistryRoot::currentUser, subKey, name, registryString, value,
                           length) == registryOk
             ? 0
             : -1;
}

int SettingsProfile::setString(const char* name, const char* section, const char* value) {
  if (!value) return -1;
  // The length counts the terminating zero, so "abc" is written as 4 bytes.
  return setValue(name, section, value, static_cast<int>(std::strlen(value)) + 1);
}

int SettingsProfile::setInteger(const char* name, const char* section, int32_t value) {
  SharedString subKey;
  if (!isKnownEdition || !name || !sectionKey(*this, section, subKey)) return -1;
  uint32_t bits = static_cast<uint32_t>(value);
  char bytes[4];
  // The bytes are stored least significant first: -2 has bits 0xFFFFFFFE and is written as FE FF
  // FF FF.
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
  return registry.setValue(RegistryRoot::currentUser, subKey, name, registryDword, bytes, 4) ==
                 registryOk
             ? 0
             : -1;
}

int SettingsProfile::getString(const char* name, const char* section, char* buffer,
                               int bufferSize) {
  RegistryKey key;
  if (!isKnownEdition || !name || !buffer || bufferSize <= 0 || !openSection(*this, section, key))
    return -1;
  int size = bufferSize;
  if (key.queryValue(name, nullptr, buffer, &size) != registryOk) return -1;
  // A zero among the bytes returned means the text is already terminated.
  if (std::memchr(buffer, 0, static_cast<size_t>(size))) return 0;
  // Otherwise a zero is appended at size: with bufferSize 8, a 5-byte value gets buffer[5] = 0,
  // while an 8-byte value answers -1.
  if (size >= bufferSize) return -1;  // no room left for the terminating zero
  buffer[size] = '\0';
  return 0;
}

int SettingsProfile::getInteger(const char* name, const char* section, int32_t& value) {
  RegistryKey key;
  if (!isKnownEdition || !name || !openSection(*this, section, key)) return -1;
  unsigned char bytes[4];
  int size = 4;
  int type = registryNone;
  // A value of any other type, or not exactly 4 bytes long, answers -1 and leaves value unchanged.
  if (key.queryValue(name, &type, reinterpret_cast<char*>(bytes), &size) != registryOk ||
      type != registryDword || size != 4)
    return -1;
  uint32_t bits = 0;
  // The bytes are read from the last to the first, which undoes setInteger's
  // least-significant-first order.
  for (int k = 3; k >= 0; --k) bits = (bits << 8) | bytes[k];
  value = static_cast<int32_t>(bits);
  return 0;
}

// Only the current user's key is deleted; a local machine key of the same section stays and is
// still found by reads.
int SettingsProfile::deleteSection(const char* section) {
  SharedString subKey;
  if (!isKnownEdition || !sectionKey(*this, section, subKey)) return -1;
  return registry.deleteKey(RegistryRoot::currentUser, subKey) == registryOk ? 0 : -1;
}

int SettingsProfile::deleteValue(const char* name, const char* section) {
  SharedString subKey;
  if (!isKnownEdition || !name || !sectionKey(*this, section, subKey)) return -1;
  return registry.deleteValue(RegistryRoot::currentUser, subKey, name) == registryOk ? 0 : -1;
}

int SettingsProfile::putEnvironment(const char* name, const char* value) {
  // Unlike the registry operations, this one does not check isKnownEdition.
  if (!name || !value) return -1;
  return setEnvironment(name, value) == SystemResult::ok ? 0 : -1;
}

// Each wrapper goes through profile(), so whichever entry is called first creates the process's
// profile.
const char* readProfileSetting(const char* name, const char* section) {
  return profile().readSetting(name, section);
}

int setProfileValue(const char* name, const char* section, const char* value, int length) {
  return profile().setValue(name, section, value, length);
}

int setProfileString(const char* name, const char* section, const char* value) {
  return profile().setString(name, section, value);
}

int setProfileInteger(const char* name, const char* section, int32_t value) {
  return profile().setInteger(name, section, value);
}

int getProfileString(const char* name, const char* section, char* buffer, int bufferSize) {
  return profile().getString(name, section, buffer, bufferSize);
}

int getProfileInteger(const char* name, const char* section, int32_t& value) {
  return profile().getInteger(name, section, value);
}

int deleteProfileSection(const char* section) { return profile().deleteSection(section); }

int deleteProfileValue(const char* name, const char* section) {
  return profile().deleteValue(name, section);
}

int putProfileEnvironment(const char* name, const char* value) {
  return profile().putEnvironment(name, value);
}
