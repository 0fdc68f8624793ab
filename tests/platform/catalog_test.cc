// Message catalogs: the search for the file, the check of its bytes, and lookups in them, set
// against the C library's own.
#include "platform/catalog.h"

#include <gtest/gtest.h>
#include <nl_types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/testing.h"

using testing_support::buildCatalog;
using testing_support::makeDirectories;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

const std::vector<std::string> builtInFor(const std::string& name, const std::string& locale,
                                          const std::string& language) {
  return {"/usr/share/locale/" + locale + "/" + name,
          "/usr/share/locale/" + locale + "/LC_MESSAGES/" + name,
          "/usr/share/locale/" + language + "/" + name,
          "/usr/share/locale/" + language + "/LC_MESSAGES/" + name};
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

void putWord(std::string& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char((value >> (8 * k)) & 0xFF);
}

// The catalog with its header's three words in the other byte order.
std::string swappedHeader(const std::string& bytes) {
  std::string swapped = bytes;
  for (size_t word = 0; word < 12; word += 4)
    for (size_t k = 0; k < 4; ++k) swapped[word + k] = bytes[word + 3 - k];
  return swapped;
}

// Sets or unsets one environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old, hadValue_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (hadValue_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool hadValue_ = false;
};

}  // namespace

// The expected paths are those that catopen(name, 0) was seen to open, one by one, under strace.
TEST(CatalogSearch, TriesThePathsThatCatopenTries) {
  const std::vector<std::string> c = builtInFor("z.cat", "C", "C");
  struct Case {
    const char* nlspath;
    const char* lang;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {nullptr, nullptr, c},
      {"", "", c},
      {"/a/%N", "de_AT.UTF-8@euro",
       joined({"/a/z.cat"}, builtInFor("z.cat", "de_AT.UTF-8@euro", "de"))},
      // An empty entry, leading, doubled or before the built-in entries, is the bare name.
      {":/a/%N", nullptr, joined({"z.cat", "/a/z.cat"}, c)},
      {"/a/%N::/b/%N:", nullptr, joined({"/a/z.cat", "z.cat", "/b/z.cat", "z.cat"}, c)},
      {"/b/%L|%l|%t|%c|%%", "de_AT.ISO-8859-1@x",
       joined({"/b/de_AT.ISO-8859-1@x|de|AT|ISO-8859-1@x|%"},
              builtInFor("z.cat", "de_AT.ISO-8859-1@x", "de"))},
      {"/t/%l|%t|%c", "de_AT@euro",
       joined({"/t/de|AT@euro|"}, builtInFor("z.cat", "de_AT@euro", "de"))},
      // The territory stops at a dot; the language keeps its first byte whatever it is.
      {"/t/%l|%t|%c", "de.utf8_x",
       joined({"/t/de||utf8_x"}, builtInFor("z.cat", "de.utf8_x", "de"))},
      {"/t/%l|%t|%c", "_x", joined({"/t/_x||"}, builtInFor("z.cat", "_x", "_x"))},
      // A mark at the very end of the locale cuts the path there.
      {"/t/%t|x", "de_", joined({"/t/"}, builtInFor("z.cat", "de_", "de"))},
      {"/t/%c|x", "de.", joined({"/t/"}, builtInFor("z.cat", "de.", "de"))},
      // An unknown sequence voids its entry; an empty result is no path.
      {"/q/%x/%N:/r/%N", nullptr, joined({"/r/z.cat"}, c)},
      {"%t:/u/%N", "C", joined({"/u/z.cat"}, c)},
      // A lone "%" takes the ":" after it as its letter, which voids the next entry too.
      {"/s/%N/%", nullptr, {c[1], c[2], c[3]}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(catalogSearchPaths("z.cat", k.nlspath, k.lang), k.paths)
        << (k.nlspath ? k.nlspath : "(unset)") << " with " << (k.lang ? k.lang : "(unset)");

  // A name with a "/" is a path, and nothing else is tried.
  EXPECT_EQ(catalogSearchPaths("./z.cat", "/a/%N", "C"), std::vector<std::string>{"./z.cat"});
  // The C library sees a name only up to a zero byte.
  EXPECT_EQ(catalogSearchPaths(std::string("z.cat\0/x", 9), nullptr, nullptr), c);
}

TEST(CatalogCheck, PassesWhatGencatWritesAndNoPartOfIt) {
  TempDir dir;
  const std::string sources[] = {
      "$set 1\n",                                // no messages at all
      "$quote \"\n$set 1\n1 \"\"\n2 \"two\"\n",  // an empty text
      "$set 1\n1 one\n2 two\n5 five\n$set 3\n1 three-one\n",
  };
  std::vector<std::string> catalogs = {readFile(testing_support::builtCatalog())};
  for (const std::string& source : sources)
    catalogs.push_back(readFile(buildCatalog(dir.path(), "t.cat", source)));
  for (const std::string& bytes : catalogs) {
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_TRUE(isSoundCatalog(bytes)) << bytes.size() << " bytes";
    // The C library reads a header of the other byte order too.
    EXPECT_TRUE(isSoundCatalog(swappedHeader(bytes)));
    // Every cut ends a table or a text early.
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(isSoundCatalog(std::string_view(bytes).substr(0, length)))
          << length << " of " << bytes.size();
  }

  const std::string& sound = catalogs.back();  // plane size 1, depth 4: four entries in use
  auto changed = [&](std::vector<std::pair<size_t, uint32_t>> words) {
    std::string bytes = sound;
    for (auto [at, value] : words) putWord(bytes, at, value);
    return bytes;
  };
  const std::pair<const char*, std::string> damaged[] = {
      {"magic", changed({{0, 0x960408df}})},
      {"plane size 0", changed({{4, 0}})},
      {"plane size 2^32-1", changed({{4, 0xffffffff}})},
      {"plane depth 0", changed({{8, 0}})},
      {"plane depth one more", changed({{8, 5}})},
      {"tables past the end", changed({{4, uint32_t(sound.size() / 24 + 1)}})},
      {"text offset at the end", changed({{12 + 8, uint32_t(sound.size() - 108)}})},
      {"empty slot with a text past the end", changed({{12, 0}, {16, 0}, {20, 0x7fffffff}})},
  };
  for (const auto& [name, bytes] : damaged) EXPECT_FALSE(isSoundCatalog(bytes)) << name;
}

TEST(CatalogOpen, OpensOnlyASoundRegularFileThatTheSearchFindsFirst) {
  TempDir dir;
  std::string sound =
      readFile(buildCatalog(dir.path(), "x.cat", "$quote \"\n$set 1\n4 \"from the catalog\"\n"));
  std::string damaged = sound;
  putWord(damaged, 4, 0);

  // Each case has a name of its own, since a name that opened keeps its descriptor; the sound
  // catalog lies in the last directory of the search, something else in the first.
  struct Case {
    const char* name;
    const char* text;
    void (*obstacle)(const std::string& path, const std::string& damaged);
  };
  const Case cases[] = {
      {"missing.cat", "from the catalog", [](const std::string&, const std::string&) {}},
      {"fifo.cat", "default",
       [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); }},
      {"directory.cat", "default",
       [](const std::string& path, const std::string&) { makeDirectories(path); }},
      {"damaged.cat", "default",
       [](const std::string& path, const std::string& bytes) { writeFile(path, bytes); }},
  };
  makeDirectories(dir / "first");
  ScopedVariable nlspath("NLSPATH", dir / "first/%N:" + dir / "%N");
  for (const Case& c : cases) {
    writeFile(dir / c.name, sound);
    c.obstacle(dir / (std::string("first/") + c.name), damaged);
    CatalogDescriptor descriptor = openCatalog(SharedString(c.name));
    EXPECT_EQ(catalogText(descriptor, 1, 4, "default"), c.text) << c.name;
    // A failed open is tried again: once the obstacle is gone the catalog is found.
    std::filesystem::remove(dir / (std::string("first/") + c.name));
    EXPECT_EQ(catalogText(openCatalog(SharedString(c.name)), 1, 4, "default"), "from the catalog")
        << c.name;
  }
  // A name with a "/" is opened as that path.
  CatalogDescriptor byPath = openCatalog(SharedString(dir / "missing.cat"));
  EXPECT_EQ(catalogText(byPath, 1, 4, "default"), "from the catalog");
  EXPECT_EQ(catalogText(byPath, 1, 5, "default"), "default");
}

// Every pair that catgets is asked for here gets the same answer from findCatalogText: the
// catalogs hold several sets, empty texts, numbers whose product with the set wraps, and enough
// messages that gencat spreads them over several planes.
TEST(CatalogLookup, FindsWhatCatgetsFinds) {
  TempDir dir;
  std::string many = "$set 1\n";
  for (int n = 1; n <= 300; n += 3) many += std::to_string(n) + " text " + std::to_string(n) + "\n";
  many += "2147483647 last\n$set 4\n";
  for (int n = 2; n <= 300; n += 7) many += std::to_string(n) + " four " + std::to_string(n) + "\n";
  many += "$set 2147483646\n65536 wraps\n";
  const std::string sources[] = {
      "$set 1\n",
      "$quote \"\n$set 1\n1 \"\"\n2 \"two\"\n3 \"\"\n$set 2\n1 \"\"\n",
      "$quote \"\n$set 1\n1 \"one\"\n2147483647 \"last\"\n$set 2147483646\n5 \"high set\"\n"
      "$set 7\n100000 \"seven\"\n65536 \"wide\"\n",
      many,
  };
  // Each catalog with the count of its messages, the lines of its source that begin with a digit.
  auto messageCount = [](const std::string& source) {
    int count = source[0] >= '0' && source[0] <= '9';
    for (size_t at = source.find('\n'); at + 1 < source.size(); at = source.find('\n', at + 1))
      count += source[at + 1] >= '0' && source[at + 1] <= '9';
    return count;
  };
  std::vector<std::pair<std::string, int>> catalogs = {
      {readFile(testing_support::builtCatalog()),
       messageCount(readFile(std::string(ZOLV_SOURCE_DIR) + "/catalog/messages.msg"))}};
  for (const std::string& source : sources)
    catalogs.emplace_back(readFile(buildCatalog(dir.path(), "t.cat", source)),
                          messageCount(source));
  const std::vector<int> sets = {1, 2, 3, 4, 7, 2147483646, INT_MAX, 0, -1, INT_MIN};
  std::vector<int> numbers = {100000, 65536, 2147483647, 2147483646, -1, INT_MIN};
  for (int n = 0; n <= 310; ++n) numbers.push_back(n);
  static const char fallback[] = "fallback";
  for (const auto& [sound, messages] : catalogs) {
    int found = 0;
    for (const std::string& bytes : {sound, swappedHeader(sound)}) {
      ASSERT_TRUE(isSoundCatalog(bytes));
      writeFile(dir / "probe.cat", bytes);
      nl_catd catalog = catopen((dir / "probe.cat").c_str(), 0);
      ASSERT_NE(catalog, reinterpret_cast<nl_catd>(-1));
      for (int set : sets)
        for (int number : numbers) {
          const char* expected = catgets(catalog, set, number, fallback);
          std::optional<std::string_view> text = findCatalogText(bytes, set, number);
          // Sets count from 1: the C library's set 0 is never asked for.
          if (set == 0 || expected == fallback) {
            EXPECT_FALSE(text) << set << "," << number << " of " << bytes.size() << " bytes";
          } else {
            ++found;
            EXPECT_EQ(text, std::optional<std::string_view>(expected)) << set << "," << number;
          }
        }
      catclose(catalog);
    }
    // Every message was found, in both byte orders of the header.
    EXPECT_EQ(found, 2 * messages) << sound.size() << " bytes";
  }
}

// The catalog is read once when it opens: a file that is cut, rewritten in place, renamed over
// or removed afterwards leaves the texts that were checked, also when it is opened again.
TEST(CatalogOpen, KeepsTheTextsItCheckedWhateverBecomesOfTheFile) {
  TempDir dir;
  const std::string old =
      readFile(buildCatalog(dir.path(), "old.cat", "$set 1\n4 old text\n5 old five\n"));
  const std::string replacement =
      readFile(buildCatalog(dir.path(), "new.cat", "$set 1\n4 new text\n5 new five\n"));
  ASSERT_EQ(old.size(), replacement.size());
  struct Case {
    const char* name;
    void (*change)(const std::string& path, const std::string& replacement);
  };
  const Case cases[] = {
      {"cut.cat", [](const std::string& path, const std::string&) { truncate(path.c_str(), 0); }},
      {"header.cat",
       [](const std::string& path, const std::string&) { truncate(path.c_str(), 12); }},
      {"rewritten.cat",
       [](const std::string& path, const std::string& bytes) { writeFile(path, bytes); }},
      {"renamed.cat",
       [](const std::string& path, const std::string& bytes) {
         writeFile(path + ".part", bytes);
         std::filesystem::rename(path + ".part", path);
       }},
      {"removed.cat", [](const std::string& path, const std::string&) { unlink(path.c_str()); }},
  };
  ScopedVariable nlspath("NLSPATH", dir / "%N");
  for (const Case& c : cases) {
    writeFile(dir / c.name, old);
    CatalogDescriptor descriptor = openCatalog(SharedString(c.name));
    EXPECT_EQ(catalogText(descriptor, 1, 4, "default"), "old text") << c.name;
    c.change(dir / c.name, replacement);
    EXPECT_EQ(catalogText(descriptor, 1, 5, "default"), "old five") << c.name;
    EXPECT_EQ(openCatalog(SharedString(c.name)), descriptor) << c.name;
    EXPECT_EQ(catalogText(descriptor, 1, 4, "default"), "old text") << c.name;
    EXPECT_EQ(catalogText(descriptor, 1, 6, "default"), "default") << c.name;
  }
}
