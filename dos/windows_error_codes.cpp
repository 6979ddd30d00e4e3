// Windows' error numbers mapped onto DOS's run-time codes.
#include <windows.h>

#include "dos/io_error.h"
#include "system/error_numbers.h"

namespace descfix::dos {
namespace {

// DOS's own error codes, which Win32 kept: file and path not found, too many open files, access
// denied, invalid handle.
constexpr int kFirstDosCode = ERROR_FILE_NOT_FOUND;
constexpr int kLastDosCode = ERROR_INVALID_HANDLE;
// DOS's critical errors, from a write-protected disk to a general failure, which the run-time
// reports as 150 to 162.
constexpr int kFirstCriticalError = ERROR_WRITE_PROTECT;
constexpr int kLastCriticalError = ERROR_GEN_FAILURE;

static_assert(kFirstDosCode == dos_code::kFileNotFound && kLastDosCode == dos_code::kInvalidHandle);
static_assert(kLastCriticalError - kFirstCriticalError ==
              dos_code::kGeneralFailure - dos_code::kWriteProtected);

}  // namespace

bool IsOutOfSpace(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == system::error_number::kQuotaExceeded || error == ERROR_FILE_TOO_LARGE;
}

bool IsCopyNotAvailable(int error) {
  return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED;
}

bool IsHeldByAnother(int error) {
  return error == ERROR_LOCK_VIOLATION || IsHeldByAnotherProgram(error);
}

bool IsHeldByAnotherProgram(int error) {
  return error == ERROR_SHARING_VIOLATION;
}

std::uint16_t IoCodeFor(int error, IoAction action) {
  if (error >= kFirstDosCode && error <= kLastDosCode) {
    return static_cast<std::uint16_t>(error);
  }
  if (error >= kFirstCriticalError && error <= kLastCriticalError) {
    return static_cast<std::uint16_t>(dos_code::kWriteProtected + (error - kFirstCriticalError));
  }
  switch (error) {
    // A name taken by another between a run's looks: DOS denied the access.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return dos_code::kAccessDenied;
    // A name longer than a path may be: DOS could not find the path.
    case ERROR_FILENAME_EXCED_RANGE:
      return dos_code::kPathNotFound;
    default:
      break;
  }
  if (action == IoAction::kWrite && IsOutOfSpace(error)) {
    return dos_code::kDiskFull;
  }
  return dos_code::kGeneralFailure;
}

}  // namespace descfix::dos
