// Directories over POSIX, with the original platform's wildcard rules done here.
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/budget.h"
#include "platform/file.h"

namespace {

// Pattern bytes after the platform's rewriting of a pattern: a "?" anywhere, a "*" before a
// dot and a dot before a wildcard or at the end take these special meanings.
enum PatternToken : int {
  tokenStar = 256,     // "*": any run
  tokenDosStar = 257,  // "*" before ".": any run that does not pass the name's last dot
  tokenDosOne = 258,   // "?": one byte other than a dot, or nothing at a dot or the end
  tokenDosDot = 259,   // "." before a wildcard or at the end: a dot, or the end of the name
};

std::vector<int> patternTokens(const std::string& pattern) {
  std::vector<int> tokens;
  if (pattern == "*.*" || pattern == "*") return {tokenStar};
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?')
      tokens.push_back(tokenDosOne);
    else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
      tokens.push_back(tokenDosDot);
    else if (c == '*')
      tokens.push_back(next == '.' ? tokenDosStar : tokenStar);
    else
      tokens.push_back(static_cast<unsigned char>(lowerChar(c)));
  }
  return tokens;
}

}  // namespace

bool matchesDirectoryPattern(const SharedString& name, const SharedString& pattern) {
  std::vector<int> tokens = patternTokens(pattern.str());
  const std::string& text = name.str();
  size_t n = text.size();
  size_t lastDot = text.rfind('.');
  // reachable[j]: the tokens so far can match exactly the first j bytes of the name.
  std::vector<char> reachable(n + 1, 0), next(n + 1, 0);
  reachable[0] = 1;
  for (int token : tokens) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t j = 0; j <= n; ++j) {
      if (!reachable[j]) continue;
      switch (token) {
        case tokenStar:
          for (size_t k = j; k <= n; ++k) next[k] = 1;
          break;
        case tokenDosStar:
          // Stops before the last dot; a name without a dot is taken whole.
          for (size_t k = j; k <= n; ++k) {
            next[k] = 1;
            if (lastDot != std::string::npos && k == lastDot) break;
          }
          break;
        case tokenDosOne:
          if (j == n || text[j] == '.')
            next[j] = 1;
          else
            next[j + 1] = 1;
          break;
        case tokenDosDot:
          if (j == n)
            next[j] = 1;
          else if (text[j] == '.')
            next[j + 1] = 1;
          break;
        default:
          if (j < n && static_cast<unsigned char>(lowerChar(text[j])) == token) next[j + 1] = 1;
      }
    }
    reachable.swap(next);
  }
  return reachable[n] != 0;
}

SystemResult listEntries(const SharedString& directory, const SharedString& pattern,
                         std::vector<DirectoryEntry>& entries) {
  entries.clear();
  DIR* stream = opendir(hostPath(directory).c_str());
  if (!stream) return lastSystemResult();
  int descriptor = dirfd(stream);
  while (struct dirent* entry = readdir(stream)) {
    // The listing's names go into pages: the entries read count towards the response budget.
    countOtherBytes(entry->d_reclen);
    SharedString name(entry->d_name);
    if (!matchesDirectoryPattern(name, pattern)) continue;
    DirectoryEntry found;
    found.name = name;
    if (entry->d_type == DT_DIR) {
      found.isDirectory = true;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info;
      found.isDirectory =
          fstatat(descriptor, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back(found);
  }
  closedir(stream);
  return SystemResult::ok;
}

SystemResult getWorkingDirectory(SharedString& path) {
  std::string buffer(256, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    SystemResult result = lastSystemResult();
    if (result != SystemResult::noRoom) return result;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  path = SharedString(buffer);
  return SystemResult::ok;
}

SystemResult changeDirectory(const SharedString& path) {
  return chdir(hostPath(path).c_str()) == 0 ? SystemResult::ok : lastSystemResult();
}

SystemResult createDirectory(const SharedString& path) {
  return mkdir(hostPath(path).c_str(), 0777) == 0 ? SystemResult::ok : lastSystemResult();
}

namespace {

// Copies everything from `in` to `out`; ok, or the failure of the read or write.
SystemResult copyDescriptor(int in, int out) {
  char buffer[65536];
  for (;;) {
    ssize_t got = retryOnInterrupt([&] { return read(in, buffer, sizeof buffer); });
    if (got == 0) return SystemResult::ok;
    if (got < 0) return lastSystemResult();
    for (ssize_t done = 0; done < got;) {
      ssize_t put = retryOnInterrupt(
          [&] { return write(out, buffer + done, static_cast<size_t>(got - done)); });
      if (put < 0) return lastSystemResult();
      if (put == 0) return SystemResult::failed;
      done += put;
    }
  }
}

// Creates a new file of `mode` beside `target`, under a name of its own in the same directory,
// into `descriptor` and `temporary`; ok, or why no file can be created there.
SystemResult createTemporaryBeside(const std::string& target, mode_t mode, int& descriptor,
                                   std::string& temporary) {
  size_t slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string stem = directory + ".zolv-" + std::to_string(getpid()) + "-";
  // Another copy may hold a name of this process id from before: take the next number.
  for (int attempt = 0;; ++attempt) {
    temporary = stem + std::to_string(attempt) + ".tmp";
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return SystemResult::ok;
    SystemResult result = lastSystemResult();
    if (result != SystemResult::exists || attempt == 99) return result;
  }
}

}  // namespace

SystemResult copyFileNoOverwrite(const SharedString& source, const SharedString& target) {
  int in;
  SystemResult result = openRegularFile(hostPath(source).c_str(), O_RDONLY, in);
  if (result != SystemResult::ok) return result;
  struct stat info;
  if (fstat(in, &info) != 0) {
    result = lastSystemResult();
    close(in);
    return result;
  }
  std::string targetPath = hostPath(target).str();
  // A file there already is kept; it is not read or copied again.
  struct stat existing;
  if (lstat(targetPath.c_str(), &existing) == 0) {
    close(in);
    return SystemResult::exists;
  }
  // The copy is written under a name of its own and gets the target's name only when whole:
  // a run that stops half-way (a full disk, a file-size limit, a kill) leaves no short file
  // under the target's name for a later copy to keep as done. link fails when the name exists,
  // so a file that another copy finished meanwhile is never replaced.
  int out;
  std::string temporary;
  result = createTemporaryBeside(targetPath, info.st_mode & 0777, out, temporary);
  if (result != SystemResult::ok) {
    close(in);
    return result;
  }
  result = copyDescriptor(in, out);
  close(in);
  if (close(out) != 0 && result == SystemResult::ok) result = lastSystemResult();
  if (result == SystemResult::ok && link(temporary.c_str(), targetPath.c_str()) != 0)
    result = lastSystemResult();
  unlink(temporary.c_str());
  return result;
}
