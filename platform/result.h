// The one result convention of the platform layer: every call that asks the system to act
// answers a SystemResult, and errno becomes one only through resultFromErrno.
#pragma once

#include <cerrno>

enum class SystemResult {
  ok,
  notFound,     // no such file or directory (ENOENT)
  exists,       // the name is taken already (EEXIST)
  denied,       // no permission (EACCES, EPERM, EROFS)
  notRegular,   // opened, but not a regular file: a directory, FIFO, device or socket
  interrupted,  // a signal came first (EINTR); the call may be repeated
  noRoom,       // the answer does not fit the buffer given (ERANGE)
  failed,       // any other failure
};

// The result that an errno value stands for; 0 stands for ok.
SystemResult resultFromErrno(int error);

// The result of the system call that failed last, from errno; never ok.
inline SystemResult lastSystemResult() {
  return errno == 0 ? SystemResult::failed : resultFromErrno(errno);
}

// Runs a system call (one that answers a negative number on failure) again as long as a signal
// interrupts it, and answers its last return value.
template <typename Call>
auto retryOnInterrupt(Call call) {
  auto answer = call();
  while (answer < 0 && lastSystemResult() == SystemResult::interrupted) answer = call();
  return answer;
}
