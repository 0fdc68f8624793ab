// Request::parse and the parameter look-ups.
#include "request/request.h"

#include <algorithm>

int pathSlashCount = 0;
SharedString imagePrefix;

int requestSlashCount() { return pathSlashCount; }

SharedString climbLevels(int levels) { return repeated("../", std::min(levels, deepestClimb)); }

Request Request::parse(const SharedString& path, const SharedString& data) {
  Request request;
  request.data = data;
  pathSlashCount = path.count('/');
  request.backslashCount = path.count('\\');

  request.words = path;
  request.words.translate('\\', ' ');
  request.words.translate('/', ' ');
  request.words.trim();
  request.database = request.words.word(2);

  if (request.words.wordCount() > 3) {
    request.opWord = request.words.word(3);
    request.file = path.tail(request.words.wordPosition(5) + 1);
    request.lowerWords = lowerCopy(request.words);
  } else {
    request.words = data;
    request.lowerWords = lowerCopy(data);
    request.opWord = request.param("op");
    request.file = request.param("file");
  }
  request.file.translate('\\', '/');

  imagePrefix = climbLevels(request.file.count('/') + 2) + "Extract/0/images";

  request.node = request.words.word(4);
  request.opCode = operationCode(request.opWord);
  return request;
}

namespace {

// The value of `name` among `words`, whose lower-case copy is `lowerWords`.
SharedString paramIn(const SharedString& words, const SharedString& lowerWords,
                     const SharedString& name) {
  SharedString pattern = lowerCopy(name) + "=";
  // One walk over the words: looking each word up by its number would take quadratic time on a
  // long body. A lower-case copy has its words at the same positions as the words.
  std::string_view lower = lowerWords.view();
  size_t i = 0;
  for (int n = 1; i < lower.size(); ++n) {
    while (i < lower.size() && isSpaceChar(lower[i])) ++i;
    size_t end = i;
    while (end < lower.size() && !isSpaceChar(lower[end])) ++end;
    if (end == i) break;
    if (lower.substr(i, end - i).starts_with(pattern.view())) {
      if (lower.size() != words.view().size()) return words.word(n).tail(pattern.length() + 1);
      return SharedString(
          words.view().substr(i + size_t(pattern.length()), end - i - size_t(pattern.length())));
    }
    i = end;
  }
  return SharedString();
}

SharedString rangeIn(const SharedString& words, const SharedString& lowerWords,
                     const SharedString& key, const SharedString& endKey) {
  SharedString startPattern = lowerCopy(key) + "=";
  SharedString endPattern = lowerCopy(endKey.empty() ? "e" + key : endKey) + "=";
  int start = lowerWords.find(startPattern.view());
  if (start == 0) return SharedString();
  int from = start + startPattern.length();
  int end = lowerWords.find(endPattern.view(), from);
  int length = (end ? end : words.length() + 1) - from;
  return words.substr(from, length).trim();
}

}  // namespace

SharedString Request::param(const SharedString& name) const {
  return paramIn(words, lowerWords, name);
}

SharedString Request::rangeParam(const SharedString& key, const SharedString& endKey) const {
  return rangeIn(words, lowerWords, key, endKey);
}

SharedString wordParam(const SharedString& words, const SharedString& name) {
  return paramIn(words, lowerCopy(words), name);
}

SharedString wordRangeParam(const SharedString& words, const SharedString& key,
                            const SharedString& endKey) {
  return rangeIn(words, lowerCopy(words), key, endKey);
}
