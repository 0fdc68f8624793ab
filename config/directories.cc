// The directory step of Config::resolve: documentation root, samples and install directories.
#include "config/config.h"
#include "config/settings.h"
#include "platform/file.h"

namespace {

// A setting's text; no value counts as the empty string.
SharedString setting(const char* name, const char* section) {
  const char* text = readProfileSetting(name, section);
  return SharedString(text ? text : "");
}

void appendBackslash(SharedString& directory) {
  if (!directory.empty() && directory.last() != '\\') directory += '\\';
}

// The settings file of the generic lookup: the first non-empty line is the root, the second has
// no effect, the first word of the third names the catalog. Empty lines do not count.
void readSettingsFile(Config& config) {
  File file = File::openRead(config.baseName + ".ini", FileMode::text);
  if (!file.isOpen()) return;
  SharedString line;
  int nonEmpty = 0;
  while (nonEmpty < 3 && file.readLine(line)) {
    if (line.empty()) continue;
    ++nonEmpty;
    if (nonEmpty == 1) config.docRoot = line.trimmed();
    if (nonEmpty == 3) config.catalogName = line.word(1);
  }
}

}  // namespace

void resolveDirectories(Config& config) {
  if (config.edition != editionGeneric) {
    if (config.edition == editionCppIde) {
      config.samplesDir = setting("SAMPLE_ROOT", "HLP");
      config.installDir = setting("Directory", "Install");
      appendBackslash(config.samplesDir);
      appendBackslash(config.installDir);
    }
    if (config.edition == editionBroker) {
      config.docRoot = getEnvString("RLMTSBASE");
      if (!config.docRoot.empty()) {
        appendBackslash(config.docRoot);
        config.docRoot += "doc\\";
      }
    } else {
      config.docRoot = setting("HTML_DOC_ROOT", "HLP");
    }
    config.docRoot.trim();
    appendBackslash(config.docRoot);
    // A named edition without a root looks it up as the generic edition does, keeping its own
    // file names, flags and directories.
    if (config.docRoot.empty()) config.edition = editionGeneric;
  }

  if (config.edition != editionGeneric) return;
  SharedString variable = config.baseName.uppered() + "_HLP";
  SharedString fromVariable = getEnvString(variable);
  if (!fromVariable.empty()) config.docRoot = fromVariable.trimmed();
  if (config.docRoot.empty()) {
    config.docRoot = ".\\zolv\\";
    readSettingsFile(config);
  }
  if (config.docRoot.empty()) config.docRoot = ".\\doc";
  if (config.docRoot.last() != '\\') config.docRoot += '\\';
}
