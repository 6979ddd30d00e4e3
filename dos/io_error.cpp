// The pending I/O error, and each system's error number mapped onto DOS's codes.
#include "dos/io_error.h"

#include <algorithm>
#include <array>

#include "system/path_name.h"

namespace descfix::dos {

namespace detail {
std::uint16_t pendingIoError = 0;
}  // namespace detail

namespace {

// The name is copied: the file's own may be gone by the time the report is made.
struct Cause {
  int error = 0;
  std::array<char, system::PathName::kLimit> file{};
  std::size_t fileLength = 0;
};
Cause cause;
int lastFailure = 0;

}  // namespace

void RecordIoError(std::uint16_t code) {
  RecordIoError(code, 0, {});
}

void RecordIoError(std::uint16_t code, int error, std::string_view file) {
  detail::pendingIoError = code;
  cause.error = error;
  cause.fileLength = std::min(file.size(), cause.file.size());
  std::copy_n(file.data(), cause.fileLength, cause.file.data());
  if (error != 0) {
    lastFailure = error;
  }
}

FailedCall IoErrorCause() {
  return {cause.error, {cause.file.data(), cause.fileLength}};
}

void NoteFailure(int error) {
  lastFailure = error;
}

int LastFailure() {
  return lastFailure;
}

void ForgetFailure() {
  lastFailure = 0;
}

std::uint16_t TakeIoError() {
  const std::uint16_t code = detail::pendingIoError;
  detail::pendingIoError = 0;
  return code;
}

}  // namespace descfix::dos
