// The "pdf", "showimg" and "c" operations run as a web server runs the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testing.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

const std::string head =
    "<html><head><title>Quenterra C++ Navigation</title></head><body bgcolor=\"#FFFFFF\">";

// Message 15 as the catalog words it, for a document and the path it was looked for in.
std::string notFound(const std::string& document, const std::string& path) {
  return "<h2>Document not found</h2><p>The documentation has no readable document " + document +
         " (looked for in " + path + ").</p></body></html>";
}

std::string catalogPath() {
  std::string dir = builtCatalog();
  return dir.substr(0, dir.rfind('/')) + "/%N";
}

// Bytes that text-mode output would change: line ends, a lone CR, NULs, and more than one copy
// block.
std::string binaryBytes(size_t count, int seed) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += char((i * 31 + size_t(seed)) % 256);
  return bytes + "\n\r\n\r";
}

// A documentation root (with its archive zolv.zip) beside an empty working directory, and a
// secret file outside the root.
class ArchiveOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir / "docs";
    makeDirectories(dir / "work");
    writeFile(dir / "secret.pdf", "SECRET");
    writeFile(dir / "outside/deep/readme.txt", "deep");
  }

  ProgramRun run(const std::string& pathInfo) const {
    ProgramRun r;
    r.env = {{"REQUEST_METHOD", "GET"},
             {"PATH_INFO", pathInfo},
             {"ZOLV_HLP", root},
             {"NLSPATH", catalogPath()}};
    r.workingDirectory = dir / "work";
    return r;
  }
  ProgramRun post(const std::string& data) const {
    ProgramRun r = run("");
    r.env.erase("PATH_INFO");
    r.env["REQUEST_METHOD"] = "DEBUG_POST";
    r.env["POST"] = data;
    return r;
  }
  void makeArchive() {
    writeFile(dir / "tree/index.htm", "<html>index</html>");
    writeFile(dir / "tree/Images/Logo.JPG", binaryBytes(3000, 1));
    for (const char* name : {"a.gif", "b.jpeg", "c.xbm", "noext", "d.png"})
      writeFile(dir / "tree/img/" + name, std::string("image ") + name);
    makeDirectories(root);
    runInfoZip(dir / "tree", {"-0", "-r", root + "/zolv.zip", "."});
  }

  TempDir dir;
  std::string root;
};

TEST_F(ArchiveOperations, PdfStreamsTheFileUnchanged) {
  std::string pdf = "%PDF-1.4\n" + binaryBytes(10000, 7);
  writeFile(root + "/manuals/guide.pdf", pdf);
  for (const char* file : {"manuals/guide.pdf", "manuals\\guide.pdf"}) {
    RunResult r = runProgram(post(std::string("op=pdf file=") + file));
    EXPECT_EQ(r.status, 0) << file;
    EXPECT_EQ(r.output, "Content-Type: application/pdf\r\n\r\n" + pdf) << file;
    EXPECT_EQ(r.errors, "");
  }
  // The op word in any case, the parameter name in any case.
  EXPECT_EQ(runProgram(post("op=PDF FILE=manuals/guide.pdf")).output,
            "Content-Type: application/pdf\r\n\r\n" + pdf);
}

TEST_F(ArchiveOperations, PdfNamesOutsideTheRootAreRefused) {
  writeFile(root + "/inside.pdf", "INSIDE");
  // A link inside the root to a directory outside it: its ".." is the outside's parent.
  ASSERT_EQ(symlink((dir / "outside/deep").c_str(), (root + "/link").c_str()), 0);
  const std::string secretPath = dir / "secret.pdf";
  std::string windowsSecret = secretPath;
  for (char& c : windowsSecret)
    if (c == '/') c = '\\';
  const std::vector<std::string> refused = {
      "../secret.pdf",
      "..\\secret.pdf",
      "link/../../secret.pdf",
      "link\\..\\..\\secret.pdf",
      "link\\../../secret.pdf",
      "x/../inside.pdf",
      "..",
      "inside.pdf/..",
      secretPath,
      windowsSecret,
      "c:inside.pdf",
      "\\inside.pdf",
      "/inside.pdf",
      "missing.pdf",
      "link",
      "",
  };
  for (const std::string& name : refused) {
    RunResult r = runProgram(post("op=pdf file=" + name));
    // The message shows the request's file ("\" turned into "/"); an empty one leaves "%1".
    std::string shownFile = name.empty() ? "%1" : name;
    for (char& c : shownFile)
      if (c == '\\') c = '/';
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.output,
              "Content-Type: text/html\r\n\r\n" + head + notFound(shownFile, root + "\\" + name))
        << name;
  }
  // Names that only look like climbing stay allowed.
  writeFile(root + "/..pdf/a..b.pdf", "DOTS");
  EXPECT_EQ(runProgram(post("op=pdf file=..pdf/a..b.pdf")).output,
            "Content-Type: application/pdf\r\n\r\nDOTS");
}

TEST_F(ArchiveOperations, PdfWithoutFileParameterNamesTheRootDirectory) {
  makeDirectories(root);
  // The path form carries the file in the path, not in a "file" parameter.
  RunResult r = runProgram(run("/w/db/pdf/0/manual.pdf"));
  EXPECT_EQ(r.output,
            "Content-Type: text/html\r\n\r\n" + head + notFound("manual.pdf", root + "\\"));
}

TEST_F(ArchiveOperations, ShowImageSendsTheMemberWithTypeByExtension) {
  makeArchive();
  RunResult logo = runProgram(run("/w/db/showimg/0/Images/LOGO.jpg"));
  EXPECT_EQ(logo.status, 0);
  EXPECT_EQ(logo.output, "Content-type: image/jpeg\r\n\r\n" + binaryBytes(3000, 1));
  EXPECT_EQ(logo.errors, "");

  struct Case {
    const char* file;
    const char* type;
    const char* body;
  };
  const Case cases[] = {
      {"img/a.gif", "gif", "image a.gif"},       {"img/B.JPEG", "gif", "image b.jpeg"},
      {"img/c.XBM", "x-xbitmap", "image c.xbm"}, {"img/noext", "gif", "image noext"},
      {"img/d.png", "gif", "image d.png"},       {"img/missing.gif", "gif", "4"},
      {"img/missing.JPG", "jpeg", "4"},          {"img/", "gif", "4"},
  };
  for (const Case& c : cases) {
    RunResult r = runProgram(run(std::string("/w/db/ShowImg/0/") + c.file));
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(r.output, std::string("Content-type: image/") + c.type + "\r\n\r\n" + c.body)
        << c.file;
  }
}

TEST_F(ArchiveOperations, ShowImageWithoutArchiveSendsTheDigit) {
  RunResult r = runProgram(post("op=showimg file=x.xbm"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Content-type: image/x-xbitmap\r\n\r\n2");
}

TEST_F(ArchiveOperations, CheckReportsOnlyThroughTheExitStatus) {
  makeArchive();
  struct Case {
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"/w/db/c/0/index.htm", 213},
      {"/w/db/C/0/INDEX.HTM", 213},
      {"/w/db/c/0/Images/Logo.jpg", 213},
      {"/w/db/c/0/index.htm+more+words", 213},
      {"/w/db/c/0/more+index.htm", 217},
      {"/w/db/c/0/missing.htm", 217},
      {"/w/db/c/0/img", 217},
      // The name goes on after the NUL: it is not the member's.
      {"/w/db/c/0/index.htm%00junk", 217},
  };
  for (const Case& c : cases) {
    RunResult r = runProgram(run(c.path));
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.output, "") << c.path;
  }
  EXPECT_EQ(runProgram(post("op=c file=index.htm")).status, 213);
}

TEST_F(ArchiveOperations, CheckOfMissingOrDamagedArchives) {
  makeDirectories(root);
  EXPECT_EQ(runProgram(run("/w/db/c/0/index.htm")).status, 215);

  writePythonZip(root + "/zolv.zip", {{"index.htm", "<html>index</html>"}});
  std::string good = readFile(root + "/zolv.zip");
  writeFile(root + "/zolv.zip", good.substr(0, good.size() - 1));
  EXPECT_EQ(runProgram(run("/w/db/c/0/index.htm")).status, 216);

  std::string badHeader = good;
  badHeader[0] = 'X';
  writeFile(root + "/zolv.zip", badHeader);
  EXPECT_EQ(runProgram(run("/w/db/c/0/index.htm")).status, 218);

  std::string huge = good;
  writeField32(huge, 22, 0xfffffff0u);
  writeFile(root + "/zolv.zip", huge);
  RunResult r = runProgram(run("/w/db/c/0/index.htm"));
  EXPECT_EQ(r.status, 218);
  EXPECT_EQ(r.output, "");
}

}  // namespace
