// The "copyprj" operation run as the web server runs it: the confirmation dialogue, the copy
// and the entries that are passed over.
#include <fcntl.h>

#include "tests/e2e/samples_fixture.h"

using namespace testing_support;

namespace {

using Samples = SamplesRun;

std::string copiedText(const std::string& failures) {
  return "<h2>Project copied</h2><p>" + failures +
         " of the project's files could not be written. Every other file was copied, or was "
         "already in the directory and was kept as it was.</p></body></html>";
}

std::string cannotCopyThere(const std::string& directory) {
  return htmlHeader + head + "<h2>Cannot copy there</h2><p>The project cannot be copied into " +
         "the directory " + directory +
         ": it cannot be created or written, or its name holds a blank.</p></body></html>";
}

TEST_F(Samples, CopyProjectAsksThenCopies) {
  std::string target = dir / "copy";
  std::string request = "op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=hello;hello/res";
  RunResult asked = runProgram(post(request));
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.output.rfind(htmlHeader + head + "<h2>Create directory?</h2>", 0), 0u)
      << asked.output;
  EXPECT_NE(asked.output.find("action=\"qnczolv\""), std::string::npos) << asked.output;
  EXPECT_NE(asked.output.find("value=\"" + target + "\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(target));

  RunResult declined = runProgram(post(request + "&create=no"));
  EXPECT_EQ(declined.output, htmlHeader + head +
                                 "<h2>Not copied</h2><p>The directory was not created; nothing "
                                 "was copied.</p></body></html>");
  EXPECT_FALSE(std::filesystem::exists(target));

  RunResult copied = runProgram(post(request + "&create=yes"));
  EXPECT_EQ(copied.output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(readFile(target + "/hello.cpp"), "int main()\r\n{\r\n}\r\n");
  EXPECT_EQ(readFile(target + "/res/hello.ico"), "icon");

  // Entries that climb out are passed over; an existing file is kept.
  writeFile(target + "/hello.qcf", "mine");
  copied = runProgram(post("op=copyprj&file=hello.qcf&targetdir=" + target +
                           "&dirs=hello;..;hello\\..\\..;C:\\x;\\x"));
  EXPECT_EQ(readFile(target + "/hello.qcf"), "mine");
  EXPECT_FALSE(std::filesystem::exists(target + "/secret.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.."));

  RunResult remote = runProgram(post(request + "&create=yes", {{"REMOTE_ADDR", "10.1.2.3"}}));
  EXPECT_EQ(remote.output, htmlHeader + head +
                               "<h2>Local requests only</h2><p>Projects can only be copied from "
                               "this machine, not from 10.1.2.3.</p></body></html>");
}

TEST_F(Samples, CopyWritesOnlyInsideTheTarget) {
  std::string base = dir / "T";
  makeDirectories(base);
  writeFile(samples + "/EVIL/evil.txt", "evil");
  // An entry that is not under the first would be written beside the target.
  RunResult r = runProgram(post("op=copyprj&targetdir=" + base + "/b&create=yes&dirs=hello;EVIL"));
  EXPECT_EQ(r.output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(readFile(base + "/b/hello.cpp"), "int main()\r\n{\r\n}\r\n");
  EXPECT_FALSE(std::filesystem::exists(base + "/bEVIL"));
  EXPECT_FALSE(std::filesystem::exists(base + "/b/evil.txt"));
  runProgram(post("op=copyprj&targetdir=" + base + "/c&create=yes&dirs=hello/res;hello"));
  EXPECT_EQ(readFile(base + "/c/hello.ico"), "icon");
  EXPECT_FALSE(std::filesystem::exists(base + "/chello"));
  EXPECT_FALSE(std::filesystem::exists(base + "/c/hello.cpp"));

  // A blank inside the value (a decoded "%20" or "+") would cut it: the copy is refused, and
  // the message names the whole value as received.
  for (const char* blank : {"%20", "+"}) {
    r = runProgram(
        post("op=copyprj&targetdir=" + base + "/my" + blank + "project&create=yes&dirs=hello"));
    EXPECT_EQ(r.output, cannotCopyThere(base + "/my project")) << blank;
  }
  EXPECT_FALSE(std::filesystem::exists(base + "/my"));
}

TEST_F(Samples, CopyTargetIsJudgedAsItWasSent) {
  std::string target = dir / "T";
  const std::string asked = htmlHeader + head + "<h2>Create directory?</h2>";
  auto answer = [&](const std::string& request) {
    std::filesystem::remove_all(target);
    return runProgram(post("op=copyprj&file=hello.qcf&" + request)).output;
  };
  // A bare word after a raw "&" is a word of its own, the node word here; the words of the
  // name=value form may follow a blank, and a bare word after another parameter is no part of
  // the target.
  for (const std::string& whole :
       {"targetdir=" + target + "&57&dirs=hello", "targetdir=" + target + "+dirs=hello",
        "targetdir=" + target + "&dirs=hello+57", "targetdir=" + target + "&dirs=hello",
        "targetdir=" + target + "+dirs=hello+57"}) {
    EXPECT_EQ(answer(whole).rfind(asked, 0), 0u) << whole;
    EXPECT_EQ(answer(whole + "&create=yes"), htmlHeader + head + copiedText("0")) << whole;
    EXPECT_EQ(readFile(target + "/hello.cpp"), "int main()\r\n{\r\n}\r\n") << whole;
  }
  // A decoded blank followed by a bare word cut the value short: the copy is refused, naming
  // the value's words before the next parameter.
  for (const std::string& cut :
       {"targetdir=" + target + "%20U&dirs=hello", "targetdir=" + target + "+U&dirs=hello",
        "targetdir=" + target + "+U&57&dirs=hello&create=yes",
        "targetdir=" + target + "+U+dirs=hello+57&create=yes",
        "dirs=hello&TargetDir=" + target + "+U"}) {
    EXPECT_EQ(answer(cut), cannotCopyThere(target + " U")) << cut;
    EXPECT_FALSE(std::filesystem::exists(target)) << cut;
  }

  // Hand-made forms: words separated by raw blanks, and the path form, whose "/" separates too.
  ProgramRun byHand = run(
      {{"REQUEST_METHOD", "DEBUG_POST"},
       {"POST", "op=copyprj file=hello.qcf targetdir=" + target + " 57 dirs=hello create=yes"}});
  std::filesystem::remove_all(target);
  EXPECT_EQ(runProgram(byHand).output, htmlHeader + head + copiedText("0"));
  byHand.env["POST"] = "op=copyprj targetdir=" + target + "+57 dirs=hello create=yes";
  std::filesystem::remove_all(target);
  EXPECT_EQ(runProgram(byHand).output, cannotCopyThere(target + " 57"));
  EXPECT_EQ(runProgram(path("/w/db/copyprj/57/targetdir=T/57/dirs=hello/create=yes")).output,
            htmlHeader + head + copiedText("0"));
  EXPECT_EQ(readFile(dir / "work/T/hello.cpp"), "int main()\r\n{\r\n}\r\n");
  EXPECT_EQ(runProgram(path("/w/db/copyprj/57/targetdir=U%20V/dirs=hello/create=yes")).output,
            cannotCopyThere("U V"));
}

TEST_F(Samples, CopyWithoutAWorkingDirectoryCopiesNothingAndSaysSo) {
  std::string target = dir / "T";
  std::string missing = dir / "new";
  makeDirectories(target);
  // The program inherits the working directory of the test, removed; every path is absolute.
  auto fromRemovedDirectory = [&](const std::string& request) {
    std::filesystem::path saved = std::filesystem::current_path();
    makeDirectories(dir / "gone");
    std::filesystem::current_path(dir / "gone");
    std::filesystem::remove(dir / "gone");
    ProgramRun copy = post(request);
    copy.workingDirectory.clear();
    RunResult r = runProgram(copy);
    std::filesystem::current_path(saved);
    return r.output;
  };
  EXPECT_EQ(fromRemovedDirectory("op=copyprj&targetdir=" + target + "&dirs=hello"),
            cannotCopyThere(target));
  EXPECT_FALSE(std::filesystem::exists(target + "/hello.cpp"));
  EXPECT_EQ(fromRemovedDirectory("op=copyprj&targetdir=" + missing + "&dirs=hello&create=yes"),
            cannotCopyThere(missing));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(Samples, CopyResultCountsTheFilesNotWritten) {
  std::string target = dir / "T";
  std::string request = "op=copyprj&targetdir=" + target + "&dirs=hello;hello/res";
  makeDirectories(target);
  // "res" is taken by a file, so the icon has nowhere to go.
  writeFile(target + "/res", "a file");
  EXPECT_EQ(runProgram(post(request)).output, htmlHeader + head + copiedText("1"));
  EXPECT_EQ(readFile(target + "/hello.qcf"), "project");
  // Every file there already: kept, and nothing counts as failed.
  std::filesystem::remove(target + "/res");
  writeFile(target + "/hello.cpp", "mine");
  EXPECT_EQ(runProgram(post(request)).output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(runProgram(post(request)).output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(readFile(target + "/hello.cpp"), "mine");
  EXPECT_EQ(readFile(target + "/res/hello.ico"), "icon");

  // A target where nothing can be created (a read-only directory is writable to root, and is
  // then passed over).
  makeDirectories(dir / "ro");
  chmod((dir / "ro").c_str(), 0555);
  for (const std::string& unwritable : {std::string("/proc/1"), dir / "ro"}) {
    std::string trial = unwritable + "/trial";
    int fd = open(trial.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      close(fd);
      unlink(trial.c_str());
      continue;
    }
    EXPECT_EQ(runProgram(post("op=copyprj&targetdir=" + unwritable + "&dirs=hello")).output,
              cannotCopyThere(unwritable));
  }
  chmod((dir / "ro").c_str(), 0755);
}

TEST_F(Samples, CopyFromAPageOfAnotherSiteIsRefused) {
  std::string target = dir / "T";
  makeDirectories(target);
  std::string request = "op=copyprj&file=hello.qcf&targetdir=" + target + "&dirs=hello";
  const std::string notLocal =
      htmlHeader + head +
      "<h2>Local requests only</h2><p>Projects can only be copied from this machine, not from ";
  const std::string copied = htmlHeader + head + copiedText("0");
  const std::string here = "127.0.0.1:8080";
  const struct {
    std::map<std::string, std::string> env;
    std::string answer;
  } cases[] = {
      // The server's own pages, and clients that send neither header.
      {{{"HTTP_HOST", here}, {"HTTP_ORIGIN", "http://127.0.0.1:8080"}}, copied},
      {{{"HTTP_HOST", here}, {"HTTP_REFERER", "http://127.0.0.1:8080/cgi-bin/qnczolv"}}, copied},
      {{{"HTTP_HOST", "LocalHost"}, {"HTTP_ORIGIN", "http://localhost"}}, copied},
      {{{"SERVER_NAME", "127.0.0.1"},
        {"SERVER_PORT", "8080"},
        {"HTTP_ORIGIN", "http://127.0.0.1:8080"}},
       copied},
      {{{"HTTP_HOST", here}}, copied},
      // Another site, another port, an origin that names no host.
      {{{"HTTP_HOST", here}, {"HTTP_ORIGIN", "http://evil.example:8081"}},
       notLocal + "http://evil.example:8081.</p></body></html>"},
      {{{"HTTP_HOST", here}, {"HTTP_ORIGIN", "http://127.0.0.1:8081"}},
       notLocal + "http://127.0.0.1:8081.</p></body></html>"},
      {{{"HTTP_HOST", here}, {"HTTP_REFERER", "http://evil.example/page.htm"}},
       notLocal + "http://evil.example/page.htm.</p></body></html>"},
      {{{"HTTP_HOST", here}, {"HTTP_ORIGIN", "null"}}, notLocal + "null.</p></body></html>"},
      {{{"HTTP_HOST", here}, {"HTTP_ORIGIN", "http://127.0.0.1:8080@evil.example"}},
       notLocal + "http://127.0.0.1:8080@evil.example.</p></body></html>"},
      {{{"SERVER_NAME", "127.0.0.1"},
        {"SERVER_PORT", "80"},
        {"HTTP_ORIGIN", "http://127.0.0.1:8080"}},
       notLocal + "http://127.0.0.1:8080.</p></body></html>"},
      {{{"HTTP_ORIGIN", "http://127.0.0.1:8080"}},
       notLocal + "http://127.0.0.1:8080.</p></body></html>"},
  };
  for (const auto& [env, answer] : cases) {
    std::filesystem::remove_all(target);
    makeDirectories(target);
    RunResult r = runProgram(post(request, env));
    EXPECT_EQ(r.output, answer) << env.begin()->second << " " << env.rbegin()->second;
    EXPECT_EQ(std::filesystem::exists(target + "/hello.cpp"), answer == copied) << r.output;
  }
}

}  // namespace
