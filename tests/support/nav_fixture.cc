// Test support: builds navigation databases through one run of the builder per test program.
#include "tests/support/nav_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/testing.h"

namespace testing_support {

namespace {

// The builder in its batch mode, started at the first build and ended when the test program
// exits. Its pipe ends are closed on exec, so that the programs a test starts do not hold them.
class BatchBuilder {
 public:
  // Builds navigation databases for tests through one long-running "navbuild.py --batch" child
  // rather than one Python start per build. buildNavDatabase writes the description beside the
  // outputs and asks the BatchBuilder singleton, which starts the child on first use. Each request
  // is a line "nav tch length" followed by the description; the answer is a line "status length"
  // followed by exactly that many bytes. A broken pipe stops the child and throws, so the next
  // build starts a fresh one; the static builder's destructor closes the pipes and waits for the
  // child at exit.
  ~BatchBuilder() { stop(); }

  // Sends one request; answers the builder's status and its text (the map or the message).
  int build(const std::string& nav, const std::string& tch, const std::string& description,
            std::string& text) {
    // pid_ is -1 before the first build and after stop(), so a failed run is restarted here.
    if (pid_ <= 0) start();
    // Fields are blank-separated, which is why buildNavDatabase refuses blanks and newlines in
    // paths; the byte count lets the description hold newlines.
    std::string request = nav + " " + tch + " " + std::to_string(description.size()) + "\n";
    request += description;
    std::string header;
    if (!writeAll(request) || !readLine(header)) {
      stop();
      throw std::runtime_error("navbuild.py --batch ended unexpectedly");
    }
    // For "0 1234" the status is 0 and 1234 bytes follow; a malformed header throws from stoi or
    // stoul.
    size_t blank = header.find(' ');
    int status = std::stoi(header.substr(0, blank));
    size_t length = std::stoul(header.substr(blank + 1));
    text.clear();
    if (!readBytes(text, length)) {
      stop();
      throw std::runtime_error("navbuild.py --batch ended inside an answer");
    }
    return status;
  }

 private:
  void start() {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) || pipe2(fromChild, O_CLOEXEC))
      throw std::runtime_error("pipe failed");
    std::string script = navBuilderScript();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // The dup2 copies lack the close-on-exec flag, so the builder keeps them as stdin and stdout
      // while the original ends close at exec.
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      char python[] = "python3", batch[] = "--batch";
      char* argv[] = {python, script.data(), batch, nullptr};
      execvp(python, argv);
      // If exec fails, the parent reads end of file on its first readLine and throws.
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // With SIGPIPE ignored, writing to a dead builder fails with an error that writeAll reports
    // instead of ending the test program.
    signal(SIGPIPE, SIG_IGN);
  }

  void stop() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    // Closing in_ gives the builder end of input so it can exit before waitpid reaps it; clearing
    // buffered_ keeps leftovers out of a later child's answers.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    buffered_.clear();
  }

  bool writeAll(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  bool fill() {
    char chunk[65536];
    ssize_t n;
    do n = read(out_, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffered_.append(chunk, size_t(n));
    return true;
  }

  // One fill may hold the header and part of the body; bytes past the newline stay in buffered_
  // for readBytes.
  bool readLine(std::string& line) {
    size_t end;
    while ((end = buffered_.find('\n')) == std::string::npos)
      if (!fill()) return false;
    line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return true;
  }

  bool readBytes(std::string& bytes, size_t length) {
    while (buffered_.size() < length)
      if (!fill()) return false;
    bytes = buffered_.substr(0, length);
    buffered_.erase(0, length);
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

BatchBuilder& batchBuilder() {
  static BatchBuilder builder;
  return builder;
}

}  // namespace

std::string navBuilderScript() { return std::string(ZOLV_SOURCE_DIR) + "/tests/tools/navbuild.py"; }

NavFiles buildNavDatabase(const std::string& directory, const std::string& name,
                          const std::string& description) {
  std::string source = directory + "/" + name + ".txt";
  NavFiles files{directory + "/" + name + ".nav", directory + "/" + name + ".tch", ""};
  if (files.nav.find_first_of(" \n") != std::string::npos ||
      files.tch.find_first_of(" \n") != std::string::npos)
    throw std::invalid_argument("buildNavDatabase: a blank in " + files.nav);
  writeFile(source, description);
  std::string text;
  // On a nonzero status, text holds the builder's message instead of the map.
  if (batchBuilder().build(files.nav, files.tch, description, text) != 0)
    throw std::runtime_error("navbuild.py failed: " + text + "run it on " + source +
                             " to see why:\n" + description);
  files.map = std::move(text);
  return files;
}

}  // namespace testing_support
