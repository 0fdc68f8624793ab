// Hostile requests run as a web server runs the program: every refused form of climbing out of
// the documentation root, markup and quotes in every request text that reaches a page, and
// request bodies whose length is far too large or very large.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/doc_set.h"
#include "tests/support/nav_fixture.h"
#include "tests/support/testing.h"

using namespace testing_support;

namespace {

const std::string secret = "SECRET-OUTSIDE-THE-ROOT";
// Only a guard against a hang: every request here answers in well under a second (the 100 MB
// bodies, guarded ten times longer, in seconds).
constexpr double hangGuardSeconds = 60;

// A documentation root with an archive, a navigation database, its index and a PDF file, and
// files outside it that no request may read.
class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDocArchive(dir / "stage",
                   {{"index.htm", "<html><head><title>Index</title></head><body>I</body></html>"},
                    {"tasks/t1.htm", "<html><head><title>T</title></head><body>T</body></html>"},
                    {"hgproc.htm",
                     "<html><frameset cols=\"30%,*\"><frame name=\"nav\" src=\"Expand/root/Tasks\">"
                     "<frameset rows=\"60,*\"><frame name=\"banner\" src=\"hgpban.htm\">"
                     "<frame name=\"content\" src=\"hgmain.htm\"></frameset></frameset></html>"},
                    {"hgpban.htm", "<html><body>Tasks</body></html>"},
                    {"images/a.gif", "GIF89a"}},
                   root() + "/zolv.zip");
    // Titles with the placeholders that the tree page fills from the request.
    buildNavDatabase(root(), "zolv",
                     "%base-level 3\nDocumentation | index.htm\n"
                     "  Task %Database% op=Expand+ | tasks/t1.htm\n  Other | other.htm\n");
    writeFile(root() + "/inside.pdf", "%PDF-inside");
    writeFile(root() + "/sub/inner.pdf", "%PDF-inner");
    writeFile(dir / "secret.pdf", secret);
    writeFile(dir / "secret", secret);
    writeFile(dir / "outside/secret.pdf", secret);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (root() + "/link").c_str()), 0);
    makeDirectories(dir / "work");
  }

  std::string root() const { return dir / "doc"; }

  ProgramRun base() const {
    ProgramRun run;
    std::string catalog = builtCatalog();
    run.env = {{"ZOLV_HLP", root()}, {"NLSPATH", catalog.substr(0, catalog.rfind('/')) + "/%N"}};
    run.workingDirectory = dir / "work";
    return run;
  }
  ProgramRun get(const std::string& path) const {
    ProgramRun run = base();
    run.env["REQUEST_METHOD"] = "GET";
    run.env["PATH_INFO"] = path;
    return run;
  }
  ProgramRun post(const std::string& body) const {
    ProgramRun run = base();
    run.env["REQUEST_METHOD"] = "POST";
    run.env["CONTENT_LENGTH"] = std::to_string(body.size());
    run.input = body;
    return run;
  }

  TempDir dir;
};

// The response is whole: header lines and a page, or a streamed file after its header.
void expectCompleteResponse(const TimedResult& r, const std::string& what) {
  EXPECT_FALSE(r.timedOut) << what;
  EXPECT_EQ(r.status, 0) << what;
  EXPECT_EQ(r.errors, "") << what;
  bool page = r.output.find("Content-Type: text/html\r\n\r\n") != std::string::npos &&
              r.output.ends_with("</html>") + r.output.ends_with("</body>") +
                      r.output.ends_with("</table>") +
                      (r.output.find("<html") != std::string::npos) >
                  0;
  bool file = r.output.starts_with("Content-Type: application/pdf\r\n\r\n") ||
              r.output.starts_with("Content-type: image/");
  EXPECT_TRUE(page || file) << what << "\n" << r.output;
}

TEST_F(Hostile, ClimbingOutOfTheRootIsRefusedInEveryForm) {
  // Every name below, in a POST body, names a file outside the root or is refused.
  const std::vector<std::string> names = {
      "../secret.pdf", "..\\secret.pdf", "sub/../../secret.pdf", "sub\\..\\..\\secret.pdf",
      "link/../secret.pdf", "link/secret.pdf/..", "..", "/" + (dir / "secret.pdf"),
      dir / "secret.pdf", "\\secret.pdf", "c:secret.pdf", "C:\\secret.pdf",
      // Percent-encoded forms decode before the check sees them.
      "%2E%2E%2Fsecret.pdf", "%2e%2e%5csecret.pdf", "..%2Fsecret.pdf", "..%5Csecret.pdf",
      "sub%2F..%2F..%2Fsecret.pdf", "%2F" + (dir / "secret.pdf").substr(1), "%5Csecret.pdf",
      "c%3Asecret.pdf", "%2E./secret.pdf", ".%2E/secret.pdf",
      // A NUL cuts the name the file system sees; what is left stays under the root.
      "..%00/secret.pdf", "sub/..%00/../secret.pdf", "%00../secret.pdf", "../secret.pdf%00",
      "..%2F%00secret.pdf", "link/..%00", "%2E%2E%00",
      // Escapes of escapes are not decoded twice.
      "%252E%252E%252Fsecret.pdf", "%25%32%45%25%32%45/secret.pdf"};
  for (const std::string& name : names) {
    TimedResult r = runProgramWithin(post("op=pdf&file=" + name), hangGuardSeconds);
    expectCompleteResponse(r, name);
    EXPECT_EQ(r.output.find(secret), std::string::npos) << name;
    EXPECT_NE(r.output.find("Content-Type: text/html"), std::string::npos) << name;
  }
  // The same requests in the path form carry the name in a path word, which the separators
  // split, and the PDF operation finds no "file" parameter there.
  for (const std::string& name : names) {
    TimedResult r = runProgramWithin(get("/w/db/pdf/0/file=" + name), hangGuardSeconds);
    expectCompleteResponse(r, name);
    EXPECT_EQ(r.output.find(secret), std::string::npos) << name;
  }
  // Names inside the root are still served.
  EXPECT_EQ(runProgramWithin(post("op=pdf file=sub/inner.pdf"), hangGuardSeconds).output,
            "Content-Type: application/pdf\r\n\r\n%PDF-inner");
  EXPECT_EQ(runProgramWithin(post("op=pdf file=sub%2Finner.pdf"), hangGuardSeconds).output,
            "Content-Type: application/pdf\r\n\r\n%PDF-inner");
}

TEST_F(Hostile, ArchiveOperationsReadOnlyTheArchive) {
  // Member names that climb name no member: the archive is the only file these operations read.
  const std::vector<std::string> names = {"../secret", "..%2Fsecret", "%2E%2E%5Csecret",
                                          "/" + (dir / "secret").substr(1), "..%00"};
  for (const std::string& name : names) {
    for (std::string op : {"Extract", "ExtractN", "ExtractS", "Reframet", "showimg"}) {
      TimedResult r = runProgramWithin(get("/w/db/" + op + "/0/" + name), hangGuardSeconds);
      expectCompleteResponse(r, op + " " + name);
      EXPECT_EQ(r.output.find(secret), std::string::npos) << op << " " << name;
    }
    TimedResult check = runProgramWithin(get("/w/db/c/0/" + name), hangGuardSeconds);
    EXPECT_EQ(check.status, 217) << name;
    EXPECT_EQ(check.output, "") << name;
  }
}

TEST_F(Hostile, MarkupAndQuotesReachPagesAsCharacterReferences) {
  // The marker in raw and in percent-encoded form; "&" only encoded, since a raw one separates.
  const std::string raw = "<zq'\"x>";
  const std::string encoded = "%3Czq%27%22x%26y%3E";
  const std::string escapedRaw = "&lt;zq'&quot;x&gt;";
  const std::string escapedEncoded = "&lt;zq'&quot;x&amp;y&gt;";
  struct Case {
    std::string what;
    ProgramRun run;
    bool shows = true;  // the page shows the text; otherwise it leaves it out
  };
  std::vector<Case> cases;
  for (const std::string& m : {raw, encoded}) {
    cases.push_back({"op word " + m, get("/w/db/" + m + "/0/x.htm")});
    cases.push_back({"query op word " + m, post("op=" + m)});
    cases.push_back({"pdf file " + m, post("op=pdf file=" + m + ".pdf")});
    cases.push_back({"extract file " + m, get("/w/db/Extract/0/" + m + ".htm")});
    cases.push_back({"extract node " + m, get("/w/db/Extract/" + m + "/index.htm"), false});
    cases.push_back({"extractN file " + m, get("/w/db/ExtractN/2/" + m + ".htm")});
    cases.push_back({"reframe file " + m, get("/w/db/Reframet/2/tasks/" + m + ".htm")});
    cases.push_back({"reframe letter " + m, get("/w/db/Reframe" + m + "/2/tasks/t1.htm"), false});
    cases.push_back({"expand database " + m, get("/w/" + m + "/Expand/2/x")});
    cases.push_back({"expand frame " + m, get("/w/db/Expand/2/frame=" + m)});
    cases.push_back({"expand file " + m, get("/w/db/ExpandH/3/" + m), false});
    cases.push_back({"expand banner " + m, get("/w/db/ExpandHBan" + m + "/3/tasks/t1.htm")});
    cases.push_back({"expand query " + m, post("op=Expand frame=" + m + " file=" + m)});
    cases.push_back({"qcf file " + m, get("/w/db/QCF/2/" + m + ".qcf$" + m)});
    cases.push_back({"qcf node " + m, get("/w/db/QCF/" + m + "/p.qcf")});
    ProgramRun referred = get("/w/db/Extract/3/tasks/t1.htm");
    referred.env["HTTP_REFERER"] = "http://h/cgi-bin/zolv/w/db/ExpandH/" + m + "/" + m + ".htm";
    cases.push_back({"referer " + m, referred, false});
    // A frameless page gets a base reference made from a referring address on its own host.
    ProgramRun referredOut = get("/w/db/ExtractN/0/index.htm");
    referredOut.env["HTTP_REFERER"] = "http://h/" + m + "/zolv.exe/w/db/page.htm";
    referredOut.env["HTTP_HOST"] = "h";
    // The referring address is not decoded: its escapes stay as they are.
    cases.push_back({"outside referer " + m, referredOut, m == raw});
    // From another host the base is the program's own address, SCRIPT_NAME, as it stands.
    ProgramRun scriptOut = get("/w/db/ExtractN/0/index.htm");
    scriptOut.env["HTTP_REFERER"] = "http://elsewhere/zolv.exe/w/db/page.htm";
    scriptOut.env["SCRIPT_NAME"] = "/" + m + "/zolv.exe";
    cases.push_back({"script name " + m, scriptOut, m == raw});
  }
  for (const Case& c : cases) {
    TimedResult r = runProgramWithin(c.run, hangGuardSeconds);
    expectCompleteResponse(r, c.what);
    for (const std::string& bare : {std::string("<zq"), std::string("zq'\"x"), std::string("x&y")})
      EXPECT_EQ(r.output.find(bare), std::string::npos) << c.what << "\n" << r.output;
    bool shown = r.output.find(escapedRaw) != std::string::npos ||
                 r.output.find(escapedEncoded) != std::string::npos;
    EXPECT_EQ(shown, c.shows) << c.what << "\n" << r.output;
  }
}

TEST_F(Hostile, ContentLengthFarLargerThanTheBody) {
  for (std::string length :
       {"1000000000000", "99999999999999999999999999", "2147483648", "4294967297", " +123456789"}) {
    ProgramRun run = post("op=pdf file=inside.pdf");
    run.env["CONTENT_LENGTH"] = length;
    TimedResult r = runProgramWithin(run, hangGuardSeconds);
    EXPECT_FALSE(r.timedOut) << length;
    EXPECT_EQ(r.output, "Content-Type: application/pdf\r\n\r\n%PDF-inside") << length;
  }
  for (std::string length : {"-5", "", "x12", "0"}) {
    ProgramRun run = post("op=pdf file=inside.pdf");
    run.env["CONTENT_LENGTH"] = length;
    TimedResult r = runProgramWithin(run, hangGuardSeconds);
    EXPECT_FALSE(r.timedOut) << length;
    EXPECT_NE(r.output.find("Content-Type: text/html\r\n\r\n"), std::string::npos) << length;
  }
}

TEST_F(Hostile, HundredMegabyteBodiesTakeLinearTime) {
  // Words, escapes and separators, with the operation's words at either end, so that every
  // parameter look-up walks the whole body. A body of 100 MB costs near 10 times the CPU time
  // and memory of one of 10 MB when the work is linear, near 100 times when it is quadratic.
  // A sanitizer build, several times slower, compares 40 MB with 4 MB.
  const size_t largeBody = sanitizerBuild ? 40'000'000 : 100'000'000;
  auto body = [](size_t size, bool operationFirst) {
    std::string filler;
    while (filler.size() < size) filler += "a=%41+b%25&%3Cc%3E=d&%zz+";
    return operationFirst ? "op=pdf&file=sub/inner.pdf&" + filler
                          : filler + "&op=pdf&file=inside.pdf";
  };
  struct Cost {
    double cpuSeconds = 0;
    long peakKilobytes = 0;
  };
  // The least of `runs` runs, each of which must answer the PDF file.
  auto cost = [&](const std::string& request, int runs, Cost least) {
    for (int i = 0; i < runs; ++i) {
      TimedResult r = runProgramWithin(post(request), 10 * hangGuardSeconds);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.output.starts_with("Content-Type: application/pdf\r\n\r\n%PDF-in"))
          << r.output.substr(0, 200);
      if (least.cpuSeconds == 0 || r.cpuSeconds < least.cpuSeconds) least.cpuSeconds = r.cpuSeconds;
      if (least.peakKilobytes == 0 || r.peakKilobytes < least.peakKilobytes)
        least.peakKilobytes = r.peakKilobytes;
    }
    return least;
  };
  for (bool operationFirst : {false, true}) {
    Cost small = cost(body(largeBody / 10, operationFirst), 3, {});
    const std::string large = body(largeBody, operationFirst);
    Cost big = cost(large, 1, {});
    // A busy machine can slow one run; a second one settles it.
    if (big.cpuSeconds > 30 * small.cpuSeconds) big = cost(large, 1, big);
    EXPECT_LT(big.cpuSeconds, 30 * small.cpuSeconds)
        << small.cpuSeconds << " s for " << largeBody / 10 << " bytes, " << big.cpuSeconds
        << " s for " << largeBody;
    EXPECT_LT(big.peakKilobytes, 30 * small.peakKilobytes)
        << small.peakKilobytes << " KB for " << largeBody / 10 << " bytes, " << big.peakKilobytes
        << " KB for " << largeBody;
  }
}

}  // namespace

#include "tests/e2e/samples_fixture.h"

namespace {

using HostileLocal = testing_support::SamplesRun;

TEST_F(HostileLocal, OnlyTheLocalAddressAndTheExpectedServerAreServed) {
  const std::string target = dir / "copy";
  const std::string copy =
      "op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=hello&create=yes";
  const std::string browse = "op=browse&file=hello.qcf&dirs=hello";
  const std::vector<std::string> addresses = {
      "127.0.0.2", "127.0.0.10", "127.0.0.1 ", " 127.0.0.1",          "::1",
      "localhost", "",           "10.0.0.1",   "127.0.0.1, 10.0.0.1", "<b>\"127.0.0.1\"&</b>"};
  for (const std::string& address : addresses) {
    for (const std::string& body : {copy, browse}) {
      TimedResult r = runProgramWithin(post(body, {{"REMOTE_ADDR", address}}), hangGuardSeconds);
      EXPECT_EQ(r.status, 0) << address;
      EXPECT_TRUE(r.output.starts_with(htmlHeader + head + "<h2>Local requests only</h2>"))
          << address << "\n"
          << r.output;
      EXPECT_EQ(r.output.find("<b>\""), std::string::npos) << r.output;
      if (address.starts_with("<b>")) {
        EXPECT_NE(r.output.find("&lt;b&gt;&quot;127.0.0.1&quot;&amp;&lt;/b&gt;"), std::string::npos)
            << r.output;
      }
    }
  }
  // No REMOTE_ADDR at all is no local request either.
  for (const std::string& body : {copy, browse}) {
    ProgramRun run = post(body);
    run.env.erase("REMOTE_ADDR");
    EXPECT_TRUE(runProgramWithin(run, hangGuardSeconds)
                    .output.starts_with(htmlHeader + head + "<h2>Local requests only</h2>"));
  }
  const std::vector<std::string> servers = {"lighttpd/1.4.69", "Orv-KDS/3.9", "orv-kds/4.0",
                                            " Orv-KDS/4",      "Orv-KDS",     "",
                                            "<i>Orv-KDS/4</i>"};
  for (const std::string& server : servers) {
    TimedResult r = runProgramWithin(post(browse, {{"SERVER_SOFTWARE", server}}), hangGuardSeconds);
    EXPECT_TRUE(r.output.starts_with(htmlHeader + head + "<h2>Wrong web server</h2>"))
        << server << "\n"
        << r.output;
    EXPECT_EQ(r.output.find("<i>"), std::string::npos) << r.output;
  }
  ProgramRun noServer = post(browse);
  noServer.env.erase("SERVER_SOFTWARE");
  EXPECT_TRUE(runProgramWithin(noServer, hangGuardSeconds)
                  .output.starts_with(htmlHeader + head + "<h2>Wrong web server</h2>"));
  // Nothing was copied and nothing started.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(HostileLocal, SampleFilesStayInsideTheSamplesDirectory) {
  // The file or folder part climbs out, in plain, encoded and cut forms.
  const std::vector<std::string> paths = {"/w/db/Show/3/secret.txt$..",
                                          "/w/db/Show/3/secret.txt$hello%2F..%2F..",
                                          "/w/db/Show/3/..%5Csecret.txt$hello",
                                          "/w/db/Show/3/secret.txt$%2E%2E",
                                          "/w/db/Show/3/secret.txt$hello\\..\\..",
                                          "/w/db/Show/3/secret.txt$c%3A",
                                          "/w/db/Show/3/secret.txt$..%00",
                                          "/w/db/Show/3/..%00$hello",
                                          "/w/db/Show/3/%2E%2E%2Fsecret.txt$hello"};
  for (const std::string& path : paths) {
    TimedResult r = runProgramWithin(this->path(path), hangGuardSeconds);
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.output.find("secret"), r.output.find("secret.txt")) << path << "\n" << r.output;
    EXPECT_NE(r.output.find("<h2>File not found</h2>"), std::string::npos) << path << "\n"
                                                                           << r.output;
  }
  for (std::string dirs :
       {"..", "hello%2F..%2F..", "%2E%2E", "hello\\..\\..", "c%3A%5C", "..%00", "hello%22x"}) {
    TimedResult r =
        runProgramWithin(post("op=browse&file=hello.qcf&dirs=" + dirs), hangGuardSeconds);
    EXPECT_NE(r.output.find("<h2>Cannot start</h2>"), std::string::npos) << dirs << "\n"
                                                                         << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(record));
  // The copy passes over entries that climb; the target itself is the user's choice.
  const std::string target = dir / "copy";
  TimedResult copied = runProgramWithin(post("op=copyprj&file=hello.qcf&targetdir=" + target +
                                             "&dirs=..;%2E%2E;hello%2F..%2F..;..%00&create=yes"),
                                        10);
  EXPECT_EQ(copied.status, 0);
  EXPECT_FALSE(std::filesystem::exists(target + "/secret.txt"));
}

}  // namespace

namespace {

TEST_F(HostileLocal, MarkupAndQuotesOfSampleRequestsReachPagesAsCharacterReferences) {
  const std::string target = dir / "copy";
  for (const std::string& m : {std::string("<zq'\"x>"), std::string("%3Czq%27%22x%26y%3E")}) {
    const std::vector<ProgramRun> runs = {
        path("/w/db/Show/3/" + m + ".cpp$hello"),
        path("/w/db/Show/3/hello.cpp$" + m),
        post("op=copyprj&file=" + m + ".qcf&targetdir=" + target + m + "&dirs=hello;" + m),
        post("op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=" + m),
        post("op=browse&file=" + m + ".qcf&dirs=hello"),
        post("op=browse&file=hello.qcf&dirs=" + m),
    };
    for (const ProgramRun& run : runs) {
      TimedResult r = runProgramWithin(run, hangGuardSeconds);
      const std::string what = run.input.empty() ? run.env.at("PATH_INFO") : run.input;
      EXPECT_EQ(r.status, 0) << what;
      for (std::string bare : {"<zq", "zq'\"x", "x&y"})
        EXPECT_EQ(r.output.find(bare), std::string::npos) << what << "\n" << r.output;
      EXPECT_TRUE(r.output.find("&lt;zq'&quot;x") != std::string::npos) << what << "\n" << r.output;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
