// The "copyprj" operation run as the web server runs it: the confirmation dialogue, the copy
// and the entries that are passed over.
#include "tests/e2e/samples_fixture.h"

using namespace testing_support;

namespace {

using Samples = SamplesRun;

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
  EXPECT_EQ(copied.output,
            htmlHeader + head +
                "<h2>Project copied</h2><p>0 of the project's files could not be written. Every "
                "other file was copied, or was already in the directory and was kept as it "
                "was.</p></body></html>");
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

}  // namespace
