// The "copyprj" operation run as the web server runs it: the confirmation dialogue, the copy
// and the entries that are passed over.
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/e2e/samples_fixture.h"
#include "tests/samples/sample_fixture.h"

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
      // The browser's word on the sending page: this origin, or an address the reader opened.
      {{{"HTTP_HOST", here},
        {"HTTP_ORIGIN", "http://127.0.0.1:8080"},
        {"HTTP_SEC_FETCH_SITE", "same-origin"}},
       copied},
      {{{"HTTP_HOST", here}, {"HTTP_SEC_FETCH_SITE", "none"}}, copied},
      // Every loopback name, any port.
      {{{"HTTP_HOST", "localhost:8080"},
        {"HTTP_ORIGIN", "http://localhost:8080"},
        {"HTTP_SEC_FETCH_SITE", "same-origin"}},
       copied},
      {{{"HTTP_HOST", "docs.localhost:81"}}, copied},
      {{{"HTTP_HOST", "127.1.2.3"}}, copied},
      {{{"HTTP_HOST", "[::1]:8080"}}, copied},
      {{{"SERVER_NAME", "localhost"}, {"SERVER_PORT", "8080"}}, copied},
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
      // An image or form of another site that sends neither Origin nor Referer.
      {{{"HTTP_HOST", here}, {"HTTP_SEC_FETCH_SITE", "cross-site"}},
       notLocal + "cross-site.</p></body></html>"},
      {{{"HTTP_HOST", here}, {"HTTP_SEC_FETCH_SITE", "same-site"}},
       notLocal + "same-site.</p></body></html>"},
      {{{"HTTP_HOST", here},
        {"HTTP_ORIGIN", "http://evil.example"},
        {"HTTP_SEC_FETCH_SITE", "cross-site"}},
       notLocal + "http://evil.example.</p></body></html>"},
      // A name that resolves to this machine only for a while: Host and Origin agree.
      {{{"HTTP_HOST", "rebind.example:8080"},
        {"HTTP_ORIGIN", "http://rebind.example:8080"},
        {"HTTP_SEC_FETCH_SITE", "same-origin"}},
       notLocal + "rebind.example:8080.</p></body></html>"},
      {{{"HTTP_HOST", "rebind.example:8080"}}, notLocal + "rebind.example:8080.</p></body></html>"},
      {{{"HTTP_HOST", "localhost.rebind.example"}},
       notLocal + "localhost.rebind.example.</p></body></html>"},
      {{{"SERVER_NAME", "rebind.example"}, {"SERVER_PORT", "8080"}},
       notLocal + "rebind.example:8080.</p></body></html>"},
  };
  for (const auto& [env, answer] : cases) {
    std::filesystem::remove_all(target);
    makeDirectories(target);
    RunResult r = runProgram(post(request, env));
    EXPECT_EQ(r.output, answer) << env.begin()->second << " " << env.rbegin()->second;
    EXPECT_EQ(std::filesystem::exists(target + "/hello.cpp"), answer == copied) << r.output;
  }
}

TEST_F(Samples, CopyPassesOverNamesFromTheDiskThatLeaveTheDirectories) {
  // Legal names here, which the program's paths would read as separators or as a drive.
  writeFile(samples + "/hello/..\\..\\secret.txt", "planted");
  writeFile(samples + "/hello/C:x.txt", "drive");
  std::string base = dir / "D";
  makeDirectories(base + "/t/sub");
  std::string target = base + "/t/sub/proj";
  auto before = snapshot(dir / "samples");
  for (int round = 0; round < 2; ++round) {  // a new target, then the same one existing
    RunResult r = runProgram(post("op=copyprj&targetdir=" + target + "&dirs=hello&create=yes"));
    EXPECT_EQ(r.output, htmlHeader + head + copiedText("2")) << round;
    EXPECT_EQ(readFile(target + "/hello.cpp"), "int main()\r\n{\r\n}\r\n");
    EXPECT_EQ(readFile(target + "/hello.qcf"), "project");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
      written.push_back(entry.path().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{base + "/t", base + "/t/sub", target,
                                                 target + "/hello.cpp", target + "/hello.qcf"}));
  }
  EXPECT_EQ(readFile(dir / "secret.txt"), "secret");
  EXPECT_EQ(snapshot(dir / "samples"), before);
}

// The files of a directory, by name, with their sizes.
std::map<std::string, uintmax_t> fileSizes(const std::string& directory) {
  std::map<std::string, uintmax_t> sizes;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.is_regular_file()) sizes[entry.path().filename().string()] = entry.file_size();
  return sizes;
}

TEST_F(Samples, CopiedFilesAppearWholeOrNotAtAll) {
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += std::to_string(i) + "\n";
  writeFile(samples + "/big/big.bin", big);
  writeFile(samples + "/big/small.txt", "small");
  std::string target = dir / "T";
  makeDirectories(target);
  std::string request = "op=copyprj&targetdir=" + target + "&dirs=big";
  // A run that the file-size limit kills in the middle of the big file leaves no file under its
  // name; the next run copies it whole.
  ProgramRun limited = post(request);
  limited.fileSizeLimit = 100 * 1024;
  EXPECT_EQ(runProgram(limited).status, 128 + SIGXFSZ);
  EXPECT_FALSE(std::filesystem::exists(target + "/big.bin"));
  EXPECT_EQ(runProgram(post(request)).output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(fileSizes(target)["big.bin"], big.size());
  EXPECT_TRUE(readFile(target + "/big.bin") == big);
  EXPECT_EQ(readFile(target + "/small.txt"), "small");

  // Two copies into one target; the first fails on the large file as on a full disk, and is
  // stopped while it writes it until the second has run. A copy that reports no failure leaves
  // every file whole.
  const uintmax_t largeSize = 48u << 20;
  writeFile(samples + "/large/large.bin", std::string(largeSize, 'L'));
  std::string shared = dir / "R";
  makeDirectories(shared);
  ProgramRun failing = post("op=copyprj&targetdir=" + shared + "&dirs=large");
  failing.fileSizeLimit = 32u << 20;
  failing.failWritesBeyondLimit = true;
  std::atomic<int> firstPid = 0;
  failing.started = [&](int pid) { firstPid = pid; };
  RunResult first;
  std::atomic<bool> firstDone = false;
  std::thread writer([&] {
    first = runProgram(failing);
    firstDone = true;
  });
  // Writing: a file of the target holds a part of the large file.
  auto writing = [&] {
    std::error_code gone;  // a file may go while it is looked at
    for (const auto& entry : std::filesystem::directory_iterator(shared, gone))
      if (entry.file_size(gone) > (1u << 20) && !gone) return true;
    return false;
  };
  while (!firstDone && !writing()) std::this_thread::yield();
  bool stopped = !firstDone && kill(firstPid, SIGSTOP) == 0;
  RunResult second = runProgram(post("op=copyprj&targetdir=" + shared + "&dirs=large"));
  if (stopped) kill(firstPid, SIGCONT);
  writer.join();
  EXPECT_TRUE(stopped) << "the first copy ended before it was seen writing";
  // The first fails on its own file, but finds the second's whole file in its place.
  EXPECT_EQ(first.output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(second.output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(fileSizes(shared), (std::map<std::string, uintmax_t>{{"large.bin", largeSize}}));
}

TEST_F(Samples, CopyListsEachDirectoryOnce) {
  for (int i = 0; i < 300; ++i) writeFile(samples + "/many/f" + std::to_string(i) + ".txt", "x");
  writeFile(samples + "/many/sub/s.txt", "s");
  std::string target = dir / "T";
  makeDirectories(target);
  std::string request = "op=copyprj&targetdir=" + target + "&dirs=";
  // A directory named again, also in another spelling, is copied once; each entry of its own
  // is copied.
  RunResult r = runProgram(post(request + "many;many/sub;many\\sub;many/./sub/;many;./many"));
  EXPECT_EQ(r.output, htmlHeader + head + copiedText("0"));
  EXPECT_EQ(fileSizes(target).size(), 300u);
  EXPECT_EQ(readFile(target + "/sub/s.txt"), "s");

  // Into the full target, 1,600 entries of the folder, each written as it stands or spelled
  // with separators and "." parts of its own, cost what one does.
  double once = 1e9;
  for (int i = 0; i < 3; ++i) once = std::min(once, runProgram(post(request + "many")).cpuSeconds);
  std::string list = "many";
  for (int i = 1; i < 1600; ++i) {
    list += ";many";
    for (int bits = i; i % 2 && bits; bits >>= 1) list += bits & 1 ? "/." : "/";
  }
  RunResult repeated = runProgram(post(request + list));
  EXPECT_EQ(repeated.output, htmlHeader + head + copiedText("0"));
  EXPECT_LT(repeated.cpuSeconds, 4 * once + 0.05) << once;
}

TEST_F(Samples, ConfirmationPageShowsTheTargetAsWritten) {
  // A "%EXE%" of the user's own stays as written, in the text and in the field posted back.
  std::string target = dir / "new%EXE%dir";
  std::string request =
      "op=copyprj&file=hello.qcf&targetdir=" + dir / "new%25EXE%25dir" + "&dirs=hello";
  std::string page = runProgram(post(request)).output;
  EXPECT_NE(page.find("<p>The directory " + target + " does not exist."), std::string::npos)
      << page;
  EXPECT_NE(page.find("name=\"targetdir\" value=\"" + target + "\""), std::string::npos);
  EXPECT_NE(page.find("action=\"qnczolv\""), std::string::npos);
  // The program's own name goes into the form's address escaped.
  ProgramRun named = post(request);
  named.argv0 = "qnczolv.a\"&<b";
  page = runProgram(named).output;
  EXPECT_NE(page.find("action=\"qnczolv.a&quot;&amp;&lt;b\">"), std::string::npos) << page;
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
