// The pending I/O error of DOS's run time: the code a failed file operation leaves, and its cause.
#pragma once

#include <cstdint>
#include <string_view>

namespace descfix::dos {

// What a failing call was doing; a few error numbers mean different things for each.
enum class IoAction { kRead, kWrite, kOther };

// The run-time codes of DOS that a failed file operation reports, one table for every system:
// each system maps its own error numbers onto these.
namespace dos_code {
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
// Fewer bytes written than asked: the disk is full.
inline constexpr std::uint16_t kDiskFull = 101;
// DOS's critical errors, in DOS's order, from a write-protected disk to a general failure.
inline constexpr std::uint16_t kWriteProtected = 150;
inline constexpr std::uint16_t kDriveNotReady = 152;
inline constexpr std::uint16_t kWriteFault = 160;
inline constexpr std::uint16_t kReadFault = 161;
inline constexpr std::uint16_t kGeneralFailure = 162;
}  // namespace dos_code

// The run-time code for an operating-system error number.
std::uint16_t IoCodeFor(int error, IoAction action);

// True for the error numbers that mean the file cannot grow: a block write treats them as a
// write that took fewer bytes than offered.
bool IsOutOfSpace(int error);

// True for the error numbers with which the system says it has no copy of its own for two files:
// the bytes then go through the process instead.
bool IsCopyNotAvailable(int error);

// True for the error number of a lock that another holds, or of a file that another holds open
// for writing where the system keeps others from writing it meanwhile.
bool IsHeldByAnother(int error);

// True for the error number of a file that another program holds open in a way that keeps the
// run out of it (Windows' sharing of an open file), as against a lock of another run's; never on
// a system that keeps no program out of a file another holds.
bool IsHeldByAnotherProgram(int error);

namespace detail {
extern std::uint16_t pendingIoError;
}  // namespace detail

// The pending I/O error: 0 when there is none. While it is not 0, every file service does
// nothing and leaves it as it is. Read several times a line, so it is read inline.
inline std::uint16_t PendingIoError() {
  return detail::pendingIoError;
}
void RecordIoError(std::uint16_t code);

// The system's own account of a call that failed: its error number, and the name of the file it
// was made on (empty where it is not known).
struct FailedCall {
  int error = 0;
  std::string_view file;
};

// RecordIoError, with the failed call behind it, for the report of the run-time error.
void RecordIoError(std::uint16_t code, int error, std::string_view file);

// The failed call behind the pending I/O error, or behind the last one taken; error 0 where the
// code came from no call of the system.
FailedCall IoErrorCause();

// Every call of the system that fails, recorded or not: the last one, for the reason given beside
// the refusal that it causes.
// LastFailure is 0 until the next failure after ForgetFailure.
void NoteFailure(int error);
int LastFailure();
void ForgetFailure();

// Reads the pending code and clears it, for the caller that takes a failure as its result.
std::uint16_t TakeIoError();

}  // namespace descfix::dos
