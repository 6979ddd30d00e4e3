// Linux's error numbers mapped onto DOS's run-time codes.
#include <cerrno>

#include "dos/io_error.h"

namespace descfix::dos {
using namespace dos_code;

bool IsOutOfSpace(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::uint16_t IoCodeFor(int error, IoAction action) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case EIO:
      if (action == IoAction::kWrite) {
        return kWriteFault;
      }
      return action == IoAction::kRead ? kReadFault : kGeneralFailure;
    default:
      if (action == IoAction::kWrite && IsOutOfSpace(error)) {
        return kDiskFull;
      }
      return kGeneralFailure;
  }
}

// A kernel without the call, files on two volumes, a volume whose driver has no copy of its own (a
// FUSE volume says EOPNOTSUPP), or a file that it cannot copy from where it stands.
bool IsCopyNotAvailable(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EXDEV ||
         error == EINVAL;
}

bool IsHeldByAnother(int error) {
  return error == EWOULDBLOCK;
}

}  // namespace descfix::dos
