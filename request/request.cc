// The request: parsing, the parameter look-ups, its environment variables, the message pages
// and the response text.
#include "request/request.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/config.h"
#include "platform/budget.h"
#include "platform/environment.h"
#include "request/html.h"
#include "request/messages.h"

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
    request.pathForm = true;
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

void Request::readEnvironment() {
  SharedString unused;
  refererGiven =
      lookupEnvironment("HTTP_REFERER", unused) || lookupEnvironment("REFERER_URL", unused);
  SharedString httpReferer = getEnvString("HTTP_REFERER");
  referer = httpReferer.empty() ? getEnvString("REFERER_URL") : httpReferer;
  fetchDest = getEnvString("HTTP_SEC_FETCH_DEST");
  origin = getEnvString("HTTP_ORIGIN");
  // What pages may show of the request's own variables counts as the request, each once.
  countRequestBytes(uint64_t(referer.length()) + uint64_t(origin.length()));
  if (origin.empty()) origin = httpReferer;
  host = getEnvString("HTTP_HOST");
  if (host.empty()) {
    SharedString serverName = getEnvString("SERVER_NAME");
    if (!serverName.empty()) host = serverName + ":" + getEnvString("SERVER_PORT");
  }
  remoteAddress = getEnvString("REMOTE_ADDR");
  fetchSite = getEnvString("HTTP_SEC_FETCH_SITE");
  serverSoftware = getEnvString("SERVER_SOFTWARE");
  scriptName = getEnvString("SCRIPT_NAME");
  for (const SharedString* field :
       {&host, &remoteAddress, &fetchSite, &serverSoftware, &scriptName})
    countRequestBytes(uint64_t(field->length()));
}

namespace {

// The authority "host[:port]" in lower case with the port always written: a missing or empty
// port becomes `defaultPort`. An IPv6 literal keeps its brackets.
std::string hostAndPort(std::string_view authority, std::string_view defaultPort) {
  std::string text(authority);
  for (char& c : text) c = lowerChar(c);
  size_t portColon = text.rfind(':');
  size_t bracket = text.rfind(']');
  if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
    if (portColon + 1 < text.size()) return text;
    text.erase(portColon);
  }
  return text + ":" + std::string(defaultPort);
}

}  // namespace

bool namesRequestHost(const SharedString& url, const SharedString& host) {
  // "scheme://authority" and then a path, a query or a fragment. A backslash ends the authority
  // too, as browsers read such an address.
  std::string_view text = url.view();
  size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || host.empty()) return false;
  std::string scheme(text.substr(0, schemeEnd));
  for (char& c : scheme) c = lowerChar(c);
  if (scheme != "http" && scheme != "https") return false;
  std::string_view defaultPort = scheme == "https" ? "443" : "80";
  std::string_view authority = text.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/\\?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  return !authority.empty() &&
         hostAndPort(authority, defaultPort) == hostAndPort(host.view(), defaultPort);
}

bool isLoopbackHost(const SharedString& authority) {
  std::string text(authority.view());
  for (char& c : text) c = lowerChar(c);
  std::string_view name = text;
  if (name.starts_with('[')) {
    size_t bracket = name.find(']');
    if (bracket == std::string_view::npos) return false;
    std::string_view rest = name.substr(bracket + 1);
    name = name.substr(0, bracket + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    if (!rest.empty()) rest.remove_prefix(1);
    if (!std::all_of(rest.begin(), rest.end(), isDigitChar)) return false;
    return name == "[::1]";
  }
  if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    std::string_view port = name.substr(colon + 1);
    if (!std::all_of(port.begin(), port.end(), isDigitChar)) return false;
    name = name.substr(0, colon);
  }
  if (name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"))) return true;
  // Four decimal numbers of 0 to 255 without leading zeros, the first 127: the form in which a
  // browser writes an IPv4 address.
  int parts = 0;
  for (size_t at = 0; at <= name.size(); ++parts) {
    size_t end = std::min(name.find('.', at), name.size());
    std::string_view part = name.substr(at, end - at);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
        !std::all_of(part.begin(), part.end(), isDigitChar) || std::stoi(std::string(part)) > 255)
      return false;
    if (parts == 0 && part != "127") return false;
    at = end + 1;
  }
  return parts == 4;
}

bool isLocalRequest(const Request& request, SharedString& source) {
  if (request.remoteAddress != "127.0.0.1") {
    source = request.remoteAddress;
    return false;
  }
  // A name that resolves to this machine only for a while (DNS rebinding) is no loopback name:
  // a page of another site served under it would be same-origin with the request.
  if (!request.host.empty() && !isLoopbackHost(request.host)) {
    source = request.host;
    return false;
  }
  // The browser says whether the sending page is of this origin; "none" is an address the user
  // opened. An image or form of another site may send neither Origin nor Referer.
  if (!request.fetchSite.empty() && request.fetchSite != "same-origin" &&
      request.fetchSite != "none") {
    source = request.origin.empty() ? request.fetchSite : request.origin;
    return false;
  }
  if (request.origin.empty()) return true;
  // "null" and anything without an authority name no host, and so not this one.
  bool same = namesRequestHost(request.origin, request.host);
  if (!same) source = request.origin;
  return same;
}

namespace {

// The message page: page head (unless the text has its own "<html") and text, with the
// program's file name put in for "%EXE%" when asked, then the non-empty arguments HTML-escaped
// for "%1" to "%6".
SharedString messagePage(int number, const SharedString& defaultText, bool namingProgram,
                         const SharedString* const (&args)[6]) {
  openMessageCatalog();
  SharedString head = messageText(
      29, "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">");
  SharedString text = messageText(number, defaultText);
  SharedString pageText = text.contains("<html") ? text : head + text;
  if (namingProgram) pageText.replace("%EXE%", escapeHtml(globalConfig.programFile).view());
  std::string_view page = pageText.view();
  // One pass over the page: an argument's own text is never searched for placeholders, so a
  // "%2" in a request value stays as it is and cannot multiply through a later argument.
  SharedString escaped[6];
  for (int k = 0; k < 6; ++k) escaped[k] = escapeHtml(*args[k]);
  std::string out;
  out.reserve(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '%' && i + 1 < page.size() && page[i + 1] >= '1' && page[i + 1] <= '6') {
      int k = page[i + 1] - '1';
      if (!escaped[k].empty()) {
        out += escaped[k].view();
        checkPageSize(uint64_t(out.size()));
        ++i;
        continue;
      }
    }
    out += page[i];
  }
  return SharedString(std::move(out));
}

SharedString genericDefault() {
  return "Error - could not open message vatalog " + globalConfig.catalogName;
}

}  // namespace

void Request::setMessageWithDefault(int number, const SharedString& defaultText,
                                    const SharedString& arg1, const SharedString& arg2,
                                    const SharedString& arg3, const SharedString& arg4,
                                    const SharedString& arg5, const SharedString& arg6) {
  body = messagePage(number, defaultText, false, {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6});
}

void Request::setMessage(int number, const SharedString& arg1, const SharedString& arg2,
                         const SharedString& arg3, const SharedString& arg4,
                         const SharedString& arg5, const SharedString& arg6) {
  body = messagePage(number, genericDefault(), false, {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6});
}

void Request::setMessageNamingProgram(int number, const SharedString& arg1,
                                      const SharedString& arg2, const SharedString& arg3,
                                      const SharedString& arg4, const SharedString& arg5,
                                      const SharedString& arg6) {
  body = messagePage(number, genericDefault(), true, {&arg1, &arg2, &arg3, &arg4, &arg5, &arg6});
}

namespace {

SharedString headerLines(const SharedString& target) {
  SharedString lines;
  if (!target.empty()) lines = "Window-target: " + target + "\n";
  lines += "Content-Type: text/html\n\n";
  return lines;
}

}  // namespace

SharedString Request::finishResponse() & {
  if (target == "noframe") return body;
  if (body.empty()) setMessage(8, words);
  SharedString lines = headerLines(target);
  checkPageSize(uint64_t(lines.length()) + uint64_t(body.length()));
  return lines + body;
}

SharedString Request::finishResponse() && {
  if (target == "noframe") return std::move(body);
  if (body.empty()) setMessage(8, words);
  checkPageSize(uint64_t(headerLines(target).length()) + uint64_t(body.length()));
  SharedString response = std::move(body);
  response.insertAt(1, headerLines(target).view());
  return response;
}
