// Request parsing, parameters, op codes, decoding and message pages.
#include "request/request.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "request/front.h"

// The path's separators become blanks in words. The second word is the database, the third is the
// op word whose code is looked up, and the fourth is the node. The rest, with its separators kept,
// is the file. The data string is kept as it came.
TEST(RequestParse, PathFormSplitsWordsAndKeepsTheFileWithItsSeparators) {
  Request r = Request::parse("/w1/db/Extract/5/dir/page.htm", "op=Show");
  EXPECT_EQ(r.words, "w1 db Extract 5 dir page.htm");
  EXPECT_EQ(r.database, "db");
  EXPECT_EQ(r.opWord, "Extract");
  EXPECT_EQ(r.opCode, opExtract);
  EXPECT_EQ(r.node, "5");
  EXPECT_EQ(r.file, "dir/page.htm");
  EXPECT_EQ(r.backslashCount, 0);
  EXPECT_EQ(pathSlashCount, 6);
  EXPECT_EQ(requestSlashCount(), 6);
  EXPECT_EQ(imagePrefix, "../../../Extract/0/images");
  EXPECT_EQ(r.data, "op=Show");
}

// With only four path words there is no file part, so file holds the whole path, and the image
// prefix has six "../" steps.
TEST(RequestParse, EdgeCasesOfThePathForm) {
  Request four = Request::parse("/w1/db/Expand/root", "");
  EXPECT_EQ(four.node, "root");
  EXPECT_EQ(four.file, "/w1/db/Expand/root");
  EXPECT_EQ(imagePrefix, "../../../../../../Extract/0/images");

  // Without the leading slash, the file part starts one character late and comes out as "age.htm".
  EXPECT_EQ(Request::parse("w1/db/Extract/5/page.htm", "").file, "age.htm");

  // Backslashes count into backslashCount rather than pathSlashCount, and the file comes back with
  // forward slashes.
  Request back = Request::parse("\\w1\\db\\Extract\\5\\dir\\page.htm", "");
  EXPECT_EQ(back.words, "w1 db Extract 5 dir page.htm");
  EXPECT_EQ(back.backslashCount, 6);
  EXPECT_EQ(pathSlashCount, 0);
  EXPECT_EQ(back.file, "dir/page.htm");

  // An op in the data does not replace the op word taken from the path.
  EXPECT_EQ(Request::parse("/w1/db/Expand/5/0", "op=Show").opWord, "Expand");
}

// An empty path takes op and file from the data and leaves database and node empty. Parameter
// names ignore case. With "file=a b c=d", node comes out as the word "c=d". Backslashes in a file
// parameter become forward slashes.
TEST(RequestParse, QueryFormTakesOpAndFileFromTheData) {
  Request r = Request::parse("", "op=Expand file=x.htm frame=nav");
  EXPECT_EQ(r.opWord, "Expand");
  EXPECT_EQ(r.file, "x.htm");
  EXPECT_EQ(r.database, "");
  EXPECT_EQ(r.node, "");
  EXPECT_EQ(r.param("FRAME"), "nav");
  EXPECT_EQ(Request::parse("", "op=Expand file=a b c=d").node, "c=d");
  EXPECT_EQ(Request::parse("/w/db", "file=a\\b.htm").file, "a/b.htm");
}

// The first word whose name matches, ignoring case, wins, so "OP=Expand" beats a later "op=".
TEST(RequestParam, NamesMatchWithoutCaseAndValuesKeepTheirs) {
  Request r = Request::parse("", "OP=Expand op= x=1 x=2 Name=MixedCase");
  EXPECT_EQ(r.param("op"), "Expand");
  EXPECT_EQ(r.param("x"), "1");
  EXPECT_EQ(r.param("name"), "MixedCase");
  EXPECT_EQ(r.param("missing"), "");
  // An empty value still wins when its word comes first.
  EXPECT_EQ(Request::parse("", "op= file=y").param("op"), "");
  // The value runs to the next blank, so the tag's closing ">" stays in it.
  EXPECT_EQ(wordParam("<img SRC=a.gif Width=10>", "width"), "10>");
}

// rangeParam takes the words after the key up to the end key, leaving the end key out. Here the
// default end key matches "edirs=". With "z" as the end key, "edirs=" falls inside. With no end
// word at all, as in wordRangeParam, the range runs to the end of the text.
TEST(RequestParam, RangeParamTakesTheWordsBetweenKeyAndEndKey) {
  Request r = Request::parse("", "a=1 dirs=one two three edirs= z=9");
  EXPECT_EQ(r.rangeParam("DIRS"), "one two three");
  EXPECT_EQ(r.rangeParam("dirs", "z"), "one two three edirs=");
  EXPECT_EQ(r.rangeParam("none"), "");
  EXPECT_EQ(wordRangeParam("k=x y", "k"), "x y");
}

// Codes come from prefixes, ignoring case: "EXPANDH" and "expandHBanX" both give opExpand, and
// "ExtractNF" and "extractreframe" give opExtract. "preframe" and "Reframeo" give opReframe, but
// "xreframe" and "sreframe" do not. A lone "c" is opCheckMember, while "cc" and the empty word are
// unknown.
TEST(OperationCodes, OpWordsAndTheirCodes) {
  struct {
    const char* word;
    OperationCode code;
  } cases[] = {
      {"EXPANDH", opExpand},
      {"expandHBanX", opExpand},
      {"QCF", opProjectFile},
      {"xreframe", opUnknown},
      {"sreframe", opUnknown},
      {"preframe", opReframe},
      {"Reframeo", opReframe},
      {"extractreframe", opExtract},
      {"contract", opContract},
      {"logon", opLogon},
      {"open", opOpen},
      {"select", opSelect},
      {"installtutorialfiles", opInstallTutorialFiles},
      {"", opUnknown},
      {"c", opCheckMember},
      {"C", opCheckMember},
      {"cc", opUnknown},
      {"Show", opShow},
      {"showimg", opShowImage},
      {"pdf", opPdf},
      {"browse", opBrowse},
      {"copyprj", opCopyProject},
      {"ExtractNF", opExtract},
  };
  for (const auto& c : cases) EXPECT_EQ(operationCode(c.word), c.code) << c.word;
}

// "%25" becomes a lone "%" that is not decoded again, so "%2541" gives "%41". A short or non-hex
// escape stays as written. In "%%41" the first "%" stays and the second is decoded. An input
// "#@25;" also turns into "%", and "%00" gives a NUL byte.
TEST(UrlDecode, PercentPairsBecomeBytesAndPercent25StaysALonePercent) {
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"%2B", "+"},    {"a%20b", "a b"}, {"%2541", "%41"},
      {"%4", "%4"},    {"%zz", "%zz"},   {"%41%42", "AB"},
      {"#@25;", "%"},  {"%%41", "%A"},   {"%00", std::string(1, '\0')},
      {"%e4", "\xe4"}, {"100%", "100%"},
  };
  for (const auto& c : cases) {
    SharedString text(c.in);
    urlDecode(text);
    EXPECT_EQ(text.str(), c.out) << c.in;
  }
}

// The catalog file does not exist, so every message comes from its default. Characters special to
// HTML in arguments are escaped, and each "%1" is replaced. "%2", whose argument is empty, stays
// as it is. A default without an HTML start gets the page head.
TEST(MessagePages, DefaultsPlaceholdersAndEscaping) {
  globalConfig = Config();
  globalConfig.catalogName = "no-such-catalog.cat";
  Request r;
  r.setMessageWithDefault(15, "File %1 not in zip file %2 (%1)", "<a&\"b>", "", "", "", "", "");
  EXPECT_EQ(
      r.body,
      "<html><head><title>Quenterra C++ Navigation</title></head><body "
      "bgcolor=\"#FFFFFF\">File &lt;a&amp;&quot;b&gt; not in zip file %2 (&lt;a&amp;&quot;b&gt;)");
  // An upper-case "<HTML>" default still gives a body that starts with the lower-case head.
  r.setMessageWithDefault(7, "<HTML>x %1", "y");
  EXPECT_TRUE(r.body.startsWith("<html><head>"));
  // A default that begins "<p>" is used as it stands, with no head added.
  r.setMessageWithDefault(7, "<p><html>x %1", "y");
  EXPECT_EQ(r.body, "<p><html>x y");
  // An argument's own text is never searched: its "%2" stays, the text's own "%2" is replaced,
  // and a "%" at an argument's end does not join the text after it into a placeholder.
  r.setMessageWithDefault(7, "<html>%1 %2 %12", "%2", "two");
  // "%12" reads as "%1" followed by "2", so it gives "%2" and then "2".
  EXPECT_EQ(r.body, "<html>%2 two %22");
  r.setMessageWithDefault(7, "<html>%1%2%%3%7", "a%", "b", "c");
  // In "%%3" the first "%" stays and "%3" becomes "c". "%7" has no argument and stays.
  EXPECT_EQ(r.body, "<html>a%b%c%7");
  // With no default text and no catalog, the page is a fixed error that names the catalog file.
  r.setMessage(4);
  EXPECT_EQ(r.body,
            "<html><head><title>Quenterra C++ Navigation</title></head><body "
            "bgcolor=\"#FFFFFF\">Error - could not open message vatalog no-such-catalog.cat");
}

// Without a target, only the content type line comes before the body. A target adds a
// Window-target line ahead of it. The "noframe" target with an empty body gives no response text
// at all.
TEST(FinishResponse, HeaderLinesFollowTheTarget) {
  globalConfig = Config();
  Request r;
  r.body = "page";
  EXPECT_EQ(r.finishResponse(), "Content-Type: text/html\n\npage");
  r.target = "nav";
  EXPECT_EQ(r.finishResponse(), "Window-target: nav\nContent-Type: text/html\n\npage");
  r.target = "noframe";
  r.body = "";
  EXPECT_EQ(r.finishResponse(), "");
}

// An address names the host when scheme, host and port agree, ignoring case. A missing port counts
// as 80 for http and 443 for https, on either side. User info before "@" is dropped, and a
// backslash ends the authority. Another scheme, a scheme-relative or relative address, "null", an
// empty host, or an empty host to compare with never match.
TEST(RequestHost, AnAddressNamesTheRequestsHostByItsAuthorityAsABrowserReadsIt) {
  const struct {
    const char* url;
    const char* host;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8080/cgi-bin/qnczolv.exe/x", "127.0.0.1:8080", true},
      {"HTTP://Docs.Example/x", "docs.example:80", true},
      {"https://docs.example/x", "docs.example:443", true},
      {"https://docs.example:443", "docs.example", true},
      {"http://[::1]:8080/x", "[::1]:8080", true},
      {"http://user@docs.example/x", "docs.example", true},
      {"http://docs.example?x", "docs.example", true},
      // Another port, host or scheme; an address with no authority; no host to compare with.
      {"http://docs.example:8081/x", "docs.example", false},
      {"https://docs.example/x", "docs.example:80", false},
      {"http://docs.example@evil.example/x", "docs.example", false},
      {"http://evil.example\\@docs.example/x", "docs.example", false},
      {"javascript://docs.example/x", "docs.example", false},
      {"//docs.example/x", "docs.example", false},
      {"/cgi-bin/qnczolv.exe/x", "docs.example", false},
      {"null", "docs.example", false},
      {"http:///x", "docs.example", false},
      {"http://docs.example/x", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(namesRequestHost(c.url, c.host), c.same) << c.url << " " << c.host;
}

// Loopback means 127 and three more dotted decimals, each from 0 to 255 with no leading zero. It
// also covers "localhost" or a name ending in ".localhost", in any case, and "[::1]". An optional
// ":" with digits only, possibly none, may follow. A trailing dot, extra or missing parts, a bare
// "::1" and the empty string are refused.
TEST(RequestHost, LoopbackNamesAreThoseThatNameThisMachineWhateverTheirPort) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:8080", true},
      {"127.255.0.254:1", true},
      {"127.0.0.1:", true},
      {"localhost", true},
      {"LocalHost:8080", true},
      {"docs.localhost:8080", true},
      {"[::1]", true},
      {"[::1]:8080", true},
      // Names that resolve elsewhere, or to here only for a while; other forms of an address.
      {"rebind.example:8080", false},
      {"localhost.example", false},
      {"127.0.0.1.example", false},
      {"evil-localhost", false},
      {".localhost", false},
      {"localhost.", false},
      {"128.0.0.1", false},
      {"10.0.0.1:8080", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"0127.0.0.1", false},
      {"127.0.0.01", false},
      {"127.0.0.1.", false},
      {"127.0.0.1:80a", false},
      {"127.0.0.1:8080:80", false},
      {"[::2]:8080", false},
      {"[::1]x", false},
      {"[::1", false},
      {"::1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
}
