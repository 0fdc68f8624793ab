// errno to SystemResult, in one place.
#include "platform/result.h"

// Permission refusals and a read-only file system all map to denied, so callers treat them alike;
// any unlisted errno becomes failed.
SystemResult resultFromErrno(int error) {
  switch (error) {
    case 0: return SystemResult::ok;
    case ENOENT: return SystemResult::notFound;
    case EEXIST: return SystemResult::exists;
    case EACCES:
    case EPERM:
    case EROFS: return SystemResult::denied;
    case EINTR: return SystemResult::interrupted;
    case ERANGE: return SystemResult::noRoom;
    default: return SystemResult::failed;
  }
}
