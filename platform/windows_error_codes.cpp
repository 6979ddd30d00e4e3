#include <windows.h>

#include "platform/io_error.h"
#include "platform/system_errors.h"

namespace descfix::platform {
namespace {

// DOS's own error codes, which Win32 kept: file and path not found, too many open files, access
// denied, invalid handle.
constexpr int kFirstDosCode = ERROR_FILE_NOT_FOUND;
constexpr int kLastDosCode = ERROR_INVALID_HANDLE;
// DOS's critical errors, from a write-protected disk to a general failure, which the run-time
// reports as 150 to 162.
constexpr int kFirstCriticalError = ERROR_WRITE_PROTECT;
constexpr int kLastCriticalError = ERROR_GEN_FAILURE;
constexpr std::uint16_t kFirstCriticalCode = 150;
constexpr std::uint16_t kGeneralFailure = 162;

static_assert(kFirstDosCode == 2 && kLastDosCode == 6);
static_assert(kFirstCriticalError == 19 && kLastCriticalError == 31);

}  // namespace

bool IsOutOfSpace(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == system_error::kQuotaExceeded || error == ERROR_FILE_TOO_LARGE;
}

bool IsHeldByAnother(int error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION;
}

std::uint16_t IoCodeFor(int error, IoAction action) {
  if (error >= kFirstDosCode && error <= kLastDosCode) {
    return static_cast<std::uint16_t>(error);
  }
  if (error >= kFirstCriticalError && error <= kLastCriticalError) {
    return static_cast<std::uint16_t>(kFirstCriticalCode + (error - kFirstCriticalError));
  }
  if (action == IoAction::kWrite && IsOutOfSpace(error)) {
    return kDiskFullCode;
  }
  return kGeneralFailure;
}

}  // namespace descfix::platform
