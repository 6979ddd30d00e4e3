/*
 * Turns errno values into the run-time error codes that a report shows, several of them sharing
 * one code. The action decides the code only for EIO and for a disk without room.
 */
#include <cerrno>

#include "platform/io_error.h"

namespace descfix::platform {
namespace {

constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kWriteProtected = 150;
constexpr std::uint16_t kDriveNotReady = 152;
constexpr std::uint16_t kWriteFault = 160;
constexpr std::uint16_t kReadFault = 161;
constexpr std::uint16_t kGeneralFailure = 162;

}  // namespace

bool IsOutOfSpace(int error) {
  // A used-up quota and the limit on a file's size count as well, since the file can take no more
  // bytes.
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
      // The same EIO gives 160 for a write, 161 for a read and 162 for anything else.
      if (action == IoAction::kWrite) {
        return kWriteFault;
      }
      return action == IoAction::kRead ? kReadFault : kGeneralFailure;
    default:
      // Lack of room means a full disk only to a write; under another action ENOSPC gives 162.
      if (action == IoAction::kWrite && IsOutOfSpace(error)) {
        return kDiskFullCode;
      }
      return kGeneralFailure;
  }
}

bool IsHeldByAnother(int error) {
  return error == EWOULDBLOCK;
}

}  // namespace descfix::platform
