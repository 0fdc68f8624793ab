// The development-environment start: environment table from the set-up script, write probe,
// command line and the detached start.
#include "samples/browse.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/write_probe.h"
#include "request/path_part.h"
#include "request/request.h"

int EnvironmentTable::find(const SharedString& name) const {
  for (int i = 0; i < count; ++i)
    if (names[i] == name) return i;
  return -1;
}

int EnvironmentTable::define(const SharedString& name, const SharedString& value) {
  int index = find(name);
  if (index < 0) {
    if (count == environmentTableSize) return -1;
    index = count++;
    names[index] = name;
  }
  values[index] = value;
  return 0;
}

SharedString EnvironmentTable::block() const {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += names[i].str();
    bytes += '=';
    bytes += values[i].str();
    bytes += '\0';
  }
  bytes += '\0';
  return SharedString(std::move(bytes));
}

namespace {

// The longest "NAME=value" text that the system hands to a started program; a longer one could
// never be passed on, so a line that grows beyond it fails the start at once.
constexpr int64_t maxVariableLength = 128 * 1024;

// Replaces every non-overlapping occurrence of `from` (all found before any is replaced) and
// moves the 1-based `position` with the text: past a replaced occurrence it shifts, inside
// one it lands on the occurrence's new start.
void replaceTracking(SharedString& text, const std::string& from, const std::string& to,
                     int& position) {
  const std::string& old = text.str();
  size_t mark = static_cast<size_t>(position - 1);
  bool placed = false;
  std::string out;
  size_t done = 0;
  for (size_t at = old.find(from); at != std::string::npos; at = old.find(from, done)) {
    size_t segmentStart = out.size();
    out.append(old, done, at - done);
    if (!placed && mark <= at) {
      position = static_cast<int>(segmentStart + (mark - done)) + 1;
      placed = true;
    } else if (!placed && mark < at + from.size()) {
      position = static_cast<int>(out.size()) + 1;
      placed = true;
    }
    out.append(to);
    done = at + from.size();
  }
  if (done == 0) return;
  if (!placed) position = static_cast<int>(out.size() + (mark - done)) + 1;
  out.append(old, done, std::string::npos);
  text = SharedString(std::move(out));
}

// A reference to a variable the table lacks goes together with one neighbouring ";".
void removeReference(SharedString& line, const SharedString& name, int& position) {
  std::string reference = "%" + name.str() + "%";
  replaceTracking(line, ";" + reference, "", position);
  replaceTracking(line, reference + ";", "", position);
  replaceTracking(line, reference, "", position);
}

// Every step of the reference scan passes over the whole line. Lines whose values hold "%"
// signs again can keep the scan going for as many steps as a line has of them, which near the
// length bound means hours; once the scans of one script have passed over this many bytes,
// its line fails as an overlong one does.
constexpr int64_t maxScanWork = 64 * maxVariableLength;

// Resolves the references of the line. Answers -1 when the line would outgrow the longest
// variable a started program can receive, or the table's scans would pass over more than
// maxScanWork bytes.
int expandReferences(EnvironmentTable& table, SharedString& line) {
  for (int p = line.find('%'); p != 0;) {
    table.scanWork += line.length();
    if (table.scanWork > maxScanWork) return -1;
    int q = line.find('%', p + 1);
    if (q == 0) break;
    int resume;
    if (q == p + 1) {
      line.replaceAt(p, 2, "%");
      resume = p + 1;
      removeReference(line, "I like noodles", resume);
    } else {
      SharedString name = line.substr(p + 1, q - p - 1);
      int index = table.find(name);
      if (index >= 0) {
        std::string reference = "%" + name.str() + "%";
        const std::string& value = table.values[index].str();
        int64_t grown =
            int64_t(line.length()) +
            int64_t(line.count(reference)) * (int64_t(value.size()) - int64_t(reference.size()));
        if (grown > maxVariableLength) return -1;
        resume = q + 1;
        replaceTracking(line, reference, value, resume);
      } else {
        resume = p;
        removeReference(line, name, resume);
      }
    }
    p = line.find('%', resume);
  }
  return 0;
}

// The text without every `c` at its start and at its end.
SharedString stripEnds(const SharedString& text, char c) {
  const std::string& bytes = text.str();
  size_t first = bytes.find_first_not_of(c);
  if (first == std::string::npos) return SharedString();
  return SharedString(bytes.substr(first, bytes.find_last_not_of(c) - first + 1));
}

// "/" turned into "\", then each pair "\\" into one "\" in one pass.
SharedString windowsForm(SharedString path) {
  path.translate('/', '\\');
  path.replace("\\\\", "\\");
  return path;
}

// A project part that must stay under the samples directory; a double quote would end the
// quoted path on the command line.
bool refusedPart(const SharedString& part) { return !isConfinedPart(part) || part.contains('"'); }

// A path made of project parts, judged in the form in which it goes under the samples
// directory: its Windows form, without the separators with which it begins.
bool refusedPath(const SharedString& path) {
  SharedString form = windowsForm(path);
  std::string_view bytes = form.view();
  return refusedPart(
      SharedString(bytes.substr(std::min(bytes.find_first_not_of('\\'), bytes.size()))));
}

// The project file without the last ".qcf" or ".QCF" of its file name (the text after its last
// separator); the directories keep theirs.
SharedString withoutFinalQcf(const SharedString& projectFile) {
  std::string_view bytes = projectFile.view();
  size_t nameStart = bytes.find_last_of("\\/");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  size_t lower = bytes.rfind(".qcf");
  size_t upper = bytes.rfind(".QCF");
  size_t at = lower == std::string_view::npos   ? upper
              : upper == std::string_view::npos ? lower
                                                : std::max(lower, upper);
  if (at == std::string_view::npos || at < nameStart) return projectFile;
  return SharedString(std::string(bytes.substr(0, at)) + std::string(bytes.substr(at + 4)));
}

// A path under the samples directory in its Windows form. Without a samples directory it is
// relative to the working directory: a leading "\" would make it a path from the root.
SharedString underSamples(const SharedString& part) {
  SharedString path = windowsForm(globalConfig.samplesDir + "\\" + part);
  if (!globalConfig.samplesDir.empty()) return path;
  std::string_view bytes = path.view();
  return SharedString(bytes.substr(std::min(bytes.find_first_not_of('\\'), bytes.size())));
}

}  // namespace

int applySetupLine(EnvironmentTable& table, const SharedString& line) {
  if (lowerCopy(line.word(1)) != "set") return 0;
  int start = line.wordPosition(2);
  // A "set" with nothing after it defines nothing.
  if (start == 0) return 0;
  SharedString text = line.tail(start);
  int one = text.find("%1");
  if (one != 0 && one == text.length() - 1 && table.count > 0)
    text.replaceAt(one, 2, table.values[0].view());
  if (expandReferences(table, text) != 0) return -1;
  int equals = text.find('=');
  // A line without "=" names no value and defines nothing.
  if (equals == 0) return 0;
  return table.define(text.head(equals - 1), text.tail(equals + 1));
}

void handleBrowse(Request& request) {
  SharedString source;
  if (!isLocalRequest(request, source)) {
    request.setMessage(16, source);
    return;
  }
  if (request.serverSoftware.substr(1, 9) != "Orv-KDS/4") {
    request.setMessage(21, request.serverSoftware);
    return;
  }

  SharedString install = globalConfig.installDir;
  while (install.last() == '\\') install = install.head(install.length() - 1);
  EnvironmentTable table;
  table.define("QNCPPMAIN", install);

  SharedString dirs = request.param("dirs");
  int semicolon = dirs.find(';');
  SharedString projectDirectory = semicolon ? dirs.head(semicolon - 1) : dirs;
  projectDirectory = stripEnds(stripEnds(projectDirectory, '/'), '\\');
  SharedString file = stripEnds(stripEnds(request.file, '/'), '\\');
  SharedString projectFile = projectDirectory + "\\" + file;
  SharedString projectPath = underSamples(projectFile);

  SharedString probeFile = withoutFinalQcf(projectFile) + ".ttt";
  // Each path is judged as it is used, after its last change, not only the parts it was made
  // from.
  if (refusedPart(projectDirectory) || refusedPart(file) || refusedPath(projectFile) ||
      refusedPath(probeFile)) {
    request.setMessage(13, projectPath);
    return;
  }

  if (probeWritable(underSamples(probeFile)) != SystemResult::ok) {
    SharedString lastPart = windowsForm(projectFile);
    lastPart = lastPart.tail(lastPart.findLast('\\') + 1);
    request.setMessage(41, underSamples(projectDirectory), lastPart);
    return;
  }

  SharedString path;
  if (lookupEnvironment("PATH", path)) table.define("PATH", path);

  SharedString cmdScript = install + "\\bin\\setenv.cmd";
  File script = File::openRead(install + "\\bin\\setenv.bat", FileMode::text);
  if (!script.isOpen()) script = File::openRead(cmdScript, FileMode::text);
  if (!script.isOpen()) {
    request.setMessage(12, projectFile, cmdScript);
    return;
  }
  SharedString line;
  while (script.readLine(line)) {
    if (applySetupLine(table, line) != 0) {
      request.setMessage(13, projectPath);
      return;
    }
  }
  script.close();

  SharedString block = table.block();
  SharedString commandLine = "\"" + install + "\\bin\\qncide.exe\" \"" + projectPath + "\"";
  if (commandLine.length() > 255 || startDetachedProcess(commandLine, block) != SystemResult::ok) {
    request.setMessage(13, projectPath);
    return;
  }
  request.setMessage(14);
}
