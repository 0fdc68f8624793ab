// The project-file page: message 22 with its links, refresh or sync icon.
#include "samples/project_file.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "request/request.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

// A message 22 that shows every argument, so that each one's place can be seen.
const char* const catalogSource =
    "$quote \"\n$set 1\n29 \"<html><head><title>Quenterra C++ Navigation</title></head><body "
    "bgcolor=\\\"#FFFFFF\\\">\"\n22 \"<h2>Project file %1</h2><p>Node %2, directory "
    "%3.</p><p><a href=\\\"%4%1\\\">Show the project file</a> <a "
    "href=\\\"%5\\\">Back</a></p></body></html>\"\n";

// Each test builds its own catalog from catalogSource in a fresh temporary directory, so messages
// 22 and 29 come from that text. The whole globalConfig is copied first and restored afterwards,
// because both SetUp and page() write into the shared global.
class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy is taken before any field changes, so the restore in TearDown also undoes the
    // notMsie value that page() stores.
    saved_ = globalConfig;
    globalConfig.catalogName = buildCatalog(dir_.path(), "qcf.cat", catalogSource);
  }
  void TearDown() override { globalConfig = saved_; }

  // notMsie is stored before parsing and handling, because the handler reads it to choose the page
  // head: nonzero gives a Refresh meta tag, zero gives the sync icon. The whole request is
  // returned so tests can check target, file and body.
  static Request page(const char* path, int notMsie) {
    globalConfig.notMsie = notMsie;
    Request request = Request::parse(path, "");
    handleProjectFile(request);
    return request;
  }

  TempDir dir_;
  Config saved_;
};

// Message 29 as it appears in the page once the escaped quotes of the catalog source are read.
const std::string titleAndBody =
    "<title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";

// The expected message 22 for these arguments. The catalog joins %4 and %1 in the first link, so
// %4 must be prefix + "Extract/0/", while %5, the Back link, is the prefix alone. For example,
// file "hello.qcf" with prefix "../../" gives the href "../../Extract/0/hello.qcf" and the Back
// href "../../".
std::string message22(const std::string& file, const std::string& node, const std::string& dir,
                      const std::string& prefix) {
  return "<h2>Project file " + file + "</h2><p>Node " + node + ", directory " + dir +
         ".</p><p><a href=\"" + prefix + "Extract/0/" + file +
         "\">Show the project file</a> "
         "<a href=\"" +
         prefix + "\">Back</a></p></body></html>";
}

}  // namespace

TEST_F(ProjectFile, RefreshToTheTreeForOtherBrowsers) {
  // The climb counts every "/" in the request path, including the ones after "$", minus three.
  // Five slashes give "../../". The "\" in the "$" part is shown as "/" in both the link and the
  // directory argument.
  Request r = page("/w/db/QCF/57/hello.qcf$samples\\hello", 1);
  EXPECT_EQ(r.target.str(), "content");
  EXPECT_EQ(r.file.str(), "hello.qcf");
  EXPECT_EQ(r.body.str(),
            "<html><head><meta http-equiv=\"Refresh\" content=\"1;url=../../ExpandH/57/"
            "hello.qcf$samples/hello#hl\">" +
                titleAndBody + message22("hello.qcf", "57", "samples/hello", "../../"));

  // The same request with "/" in the directory has six slashes, so every link climbs one more
  // level, to "../../../".
  r = page("/w/db/QCF/57/hello.qcf$samples/hello", 1);
  EXPECT_NE(r.body.find("content=\"1;url=../../../ExpandH/57/hello.qcf$samples/hello#hl\">"), 0);
  EXPECT_NE(r.body.find("<a href=\"../../../Extract/0/hello.qcf\">"), 0);
}

TEST_F(ProjectFile, SyncIconAfterTheBodyTagForInternetExplorer) {
  Request r = page("/w/db/QCF/57/hello.qcf$samples\\hello", 0);
  EXPECT_EQ(r.body.str(),
            "<html><head>" + titleAndBody +
                "<a href=\"../../ExpandH/57/hello.qcf$samples/hello#hl\" target=\"nav\">"
                "<img align=right border=0 src=\"../../Extract/0/images/ngsynch.gif\"></a>" +
                message22("hello.qcf", "57", "samples/hello", "../../"));
}

// With no "$" part the directory argument is empty as well, so %3 stays unreplaced. %4 still gets
// the text "Extract/0/" and is replaced.
TEST_F(ProjectFile, BareNameAndNoDepthLeft) {
  // Words separated by "\" before the file: the depth comes out below 1, no climb at all, and
  // the empty climb leaves its placeholder in the message.
  Request r = page("\\w\\db\\QCF\\5\\x.qcf;1", 1);
  // The text after the file name, ";1" here, stays part of the file.
  EXPECT_EQ(r.file.str(), "x.qcf;1");
  EXPECT_EQ(r.body.str(),
            "<html><head><meta http-equiv=\"Refresh\" content=\"1;url=ExpandH/5/x.qcf;1#hl\">" +
                titleAndBody +
                "<h2>Project file x.qcf;1</h2><p>Node 5, directory %3.</p><p><a "
                "href=\"Extract/0/x.qcf;1\">Show the project file</a> <a "
                "href=\"%5\">Back</a></p></body></html>");
}

TEST_F(ProjectFile, RequestTextInTheLinksIsEscaped) {
  // "<", ">", "\"" and "&" from the request appear as entities both in the Refresh URL and in the
  // heading. The file ends at "$", so the file is a"b.qcf and the directory is d&e.
  Request r = page("/w/db/QCF/<5>/a\"b.qcf$d&e", 1);
  EXPECT_NE(r.body.find("url=../../ExpandH/&lt;5&gt;/a&quot;b.qcf$d&amp;e#hl\">"), 0)
      << r.body.str();
  EXPECT_NE(r.body.find("<h2>Project file a&quot;b.qcf</h2><p>Node &lt;5&gt;, directory d&amp;e."),
            0)
      << r.body.str();
}
