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

// A kernel without the call, files on two volumes, a driver that refuses it (EOPNOTSUPP; FUSE
// volumes such as fusefat and ntfs-3g are copied by the kernel itself), or files that it cannot
// copy from where they stand.
bool IsCopyNotAvailable(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EXDEV ||
         error == EINVAL;
}

bool IsHeldByAnother(int error) {
  return error == EWOULDBLOCK;
}

// Linux keeps no program out of a file that another holds open: a lease or a lock binds only
// those that ask for one.
bool IsHeldByAnotherProgram(int /*error*/) {
  return false;
}

}  // namespace descfix::dos
