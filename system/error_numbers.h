// The system's error numbers that FileSystem reports and that its callers and the tests name.
// Windows' are written out: its header would bring macros that rename the file services.
#pragma once

#if !defined(_WIN32)
#include <cerrno>
#endif

namespace descfix::system::error_number {

#if defined(_WIN32)
inline constexpr int kNotFound = 2;          // ERROR_FILE_NOT_FOUND
inline constexpr int kExists = 80;           // ERROR_FILE_EXISTS
inline constexpr int kAccessDenied = 5;      // ERROR_ACCESS_DENIED
inline constexpr int kBadHandle = 6;         // ERROR_INVALID_HANDLE
inline constexpr int kNameTooLong = 206;     // ERROR_FILENAME_EXCED_RANGE
inline constexpr int kNoSpace = 112;         // ERROR_DISK_FULL
inline constexpr int kQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
inline constexpr int kFileTooLarge = 223;    // ERROR_FILE_TOO_LARGE
inline constexpr int kReadFault = 30;        // ERROR_READ_FAULT
inline constexpr int kWriteFault = 29;       // ERROR_WRITE_FAULT
inline constexpr int kDeviceFailure = 31;    // ERROR_GEN_FAILURE
inline constexpr int kHeldByAnother = 33;    // ERROR_LOCK_VIOLATION
inline constexpr int kLinkRefused = 1921;    // ERROR_CANT_RESOLVE_FILENAME
inline constexpr int kLinkOfAnother = 1920;  // ERROR_CANT_ACCESS_FILE
inline constexpr int kNotAvailable = 120;    // ERROR_CALL_NOT_IMPLEMENTED
inline constexpr int kReaderGone = 232;      // ERROR_NO_DATA: the pipe is being closed
#else
inline constexpr int kNotFound = ENOENT;
inline constexpr int kExists = EEXIST;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kBadHandle = EBADF;
inline constexpr int kNameTooLong = ENAMETOOLONG;
inline constexpr int kNoSpace = ENOSPC;
inline constexpr int kQuotaExceeded = EDQUOT;
inline constexpr int kFileTooLarge = EFBIG;
inline constexpr int kHeldByAnother = EWOULDBLOCK;
// A symbolic link where a file was to be opened without following one.
inline constexpr int kLinkRefused = ELOOP;
// A symbolic link on the way to a file that the process may not follow (file_system.h): no file
// call gives this number otherwise.
inline constexpr int kLinkOfAnother = ENOLINK;
// Linux has one number for a device's failure, whatever the call was doing.
inline constexpr int kReadFault = EIO;
inline constexpr int kWriteFault = EIO;
inline constexpr int kDeviceFailure = EIO;
// A call that the system, or the file system of the files it is asked for, does not have.
inline constexpr int kNotAvailable = ENOSYS;
// A write to a pipe whose reader has closed it.
inline constexpr int kReaderGone = EPIPE;
#endif

}  // namespace descfix::system::error_number
