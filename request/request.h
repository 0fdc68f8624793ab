// The request context: parsing the decoded path and data, and parameter look-up.
#pragma once

#include "platform/shared_string.h"
#include "request/operation_code.h"

struct Request {
  SharedString data;        // decoded request data (POST body or the variable POST)
  int backslashCount = 0;   // number of "\" in the path
  SharedString words;       // the request's words, blank-separated
  SharedString lowerWords;  // words in lower case; parameter names are matched against it
  SharedString opWord;      // the op word as sent
  SharedString target;      // the frame that receives the response
  SharedString frameParam;  // the "frame" parameter of the expand operation
  OperationCode opCode = 0;
  int databaseSlot = 0;   // navigation layout slot of the request's database; always 0
  SharedString database;  // second word of the path
  SharedString file;      // the file part, "\" turned into "/"
  SharedString node;      // fourth word of words
  SharedString body;      // the response page the operation builds
  bool pathForm = false;  // the path holds more than three words: its words are the parameters
  // The text whose words are the parameters, as it was sent: the path in the path form, the
  // data in the query form, before "+" and "&" became blanks and before decoding. Set by
  // processRequest; empty in a request parsed from other text.
  SharedString sentParameters;

  // The request's own environment variables, read once by readEnvironment.
  SharedString referer;         // HTTP_REFERER, or REFERER_URL when that is empty
  bool refererGiven = false;    // HTTP_REFERER or REFERER_URL is set, even to the empty text
  SharedString fetchDest;       // HTTP_SEC_FETCH_DEST: what the browser loads the answer as
  SharedString origin;          // HTTP_ORIGIN, or HTTP_REFERER when that is empty
  SharedString host;            // HTTP_HOST, else SERVER_NAME ":" SERVER_PORT; empty when neither
  SharedString remoteAddress;   // REMOTE_ADDR
  SharedString fetchSite;       // HTTP_SEC_FETCH_SITE: how the browser relates the sending page
  SharedString serverSoftware;  // SERVER_SOFTWARE
  SharedString scriptName;      // SCRIPT_NAME, the program's own address on the server

  // Parses the decoded path and data. Rewrites pathSlashCount and imagePrefix. Never fails.
  static Request parse(const SharedString& path, const SharedString& data);

  // Fills the environment fields above from the process environment.
  void readEnvironment();

  // The value of the name=value word whose name matches without regard to case; empty when
  // absent.
  SharedString param(const SharedString& name) const;
  // The words between "key=" and "endKey=" (endKey defaults to "e" + key), case-insensitive.
  // Offered for requests that carry a range of words; no operation calls it.
  SharedString rangeParam(const SharedString& key, const SharedString& endKey = "") const;

  // Replaces the body by the page of catalog message `number` of set 1 (default text
  // `defaultText`), with the non-empty arguments put in for "%1" to "%6", HTML-escaped, in one
  // pass over the message text and the page head: the arguments' own text is never searched for
  // placeholders. Opens the catalog of globalConfig.catalogName first (openMessageCatalog).
  // Throws PageTooLarge (checkPageSize) when the page would pass the response budget.
  void setMessageWithDefault(int number, const SharedString& defaultText,
                             const SharedString& arg1 = "", const SharedString& arg2 = "",
                             const SharedString& arg3 = "", const SharedString& arg4 = "",
                             const SharedString& arg5 = "", const SharedString& arg6 = "");
  // setMessageWithDefault with the generic default text.
  void setMessage(int number, const SharedString& arg1 = "", const SharedString& arg2 = "",
                  const SharedString& arg3 = "", const SharedString& arg4 = "",
                  const SharedString& arg5 = "", const SharedString& arg6 = "");
  // setMessage for a message whose text names the program as "%EXE%": every "%EXE%" of the
  // message text and page head becomes globalConfig.programFile, HTML-escaped, before the
  // arguments go in, so that an argument keeps its own "%EXE%" as it was sent.
  void setMessageNamingProgram(int number, const SharedString& arg1 = "",
                               const SharedString& arg2 = "", const SharedString& arg3 = "",
                               const SharedString& arg4 = "", const SharedString& arg5 = "",
                               const SharedString& arg6 = "");

  // The response text: header lines and the body. May make message 8 into the body. Throws
  // PageTooLarge (checkPageSize) when the response would pass the response budget.
  SharedString finishResponse() &;
  // The same for a request that is done with: its body becomes the response in place, so that
  // a page of megabytes is not copied once more.
  SharedString finishResponse() &&;
};

// The same look-ups as Request::param and Request::rangeParam on a text of words
// (wordRangeParam serves rangeParam only).
SharedString wordParam(const SharedString& words, const SharedString& name);
SharedString wordRangeParam(const SharedString& words, const SharedString& key,
                            const SharedString& endKey = "");

// Number of "/" in the last parsed request's path.
extern int pathSlashCount;
// Relative path from the last parsed request's page to the archive's images.
extern SharedString imagePrefix;
int requestSlashCount();

// Whether the request is a local operation asked for by this program's own pages, or by a
// client on this machine that names no page: its remote address is exactly "127.0.0.1"; the
// host it was sent to, when it names one, is a loopback name (isLoopbackHost); its
// Sec-Fetch-Site, when given, is "same-origin" or "none"; and the page that sent it, when it
// names one (its origin), lies on that host and port. When it is not, `source` receives what
// was refused: the remote address, the host, the origin, or the Sec-Fetch-Site value.
bool isLocalRequest(const Request& request, SharedString& source);

// Whether the authority "host[:port]" names this machine by a loopback name, whatever the port:
// "localhost" or a name ending in ".localhost" (any case), an IPv4 address of 127.0.0.0/8 in
// dotted decimal, or "[::1]".
bool isLoopbackHost(const SharedString& authority);

// Whether the address (an origin or a page's URL) is an http or https address on `host`, the
// host and port the request was sent to (Request::host), the default port of its scheme
// standing for a missing port on either side. An empty host matches nothing.
bool namesRequestHost(const SharedString& url, const SharedString& host);

// The most levels that a page's relative links climb, far more than any real page path has.
constexpr int deepestClimb = 64;
// "../" once for each of `levels` levels, at most deepestClimb times; empty for 0 or less.
// Every prefix that climbs back from the request's path is made here, so that a request path
// of a million separators cannot put a million "../" into every row of a page.
SharedString climbLevels(int levels);
