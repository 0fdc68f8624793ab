// The write probe over open with O_EXCL, so that no existing file is ever emptied.
#include "platform/write_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/file.h"

SystemResult probeWritable(const SharedString& path) {
  SharedString host = hostPath(path);
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    unlink(host.c_str());  // a failure to remove it again changes nothing of the answer
    return SystemResult::ok;
  }
  SystemResult result = lastSystemResult();
  if (result != SystemResult::exists) return result;
  int slash = host.findLast('/');
  SharedString directory = slash == 0   ? SharedString(".")
                           : slash == 1 ? SharedString("/")
                                        : host.head(slash - 1);
  return access(directory.c_str(), W_OK | X_OK) == 0 ? SystemResult::ok : lastSystemResult();
}
