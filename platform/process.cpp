/*
 * Writes to the standard streams without a buffer of its own, and ends the process.
 */
#include "platform/process.h"

#include <unistd.h>

#include "platform/posix_file_system.h"
#include "platform/retrying.h"

namespace descfix::platform {

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Retrying([&] { return write(fd, bytes.data(), bytes.size()); });
    // The rest is dropped, as a write that takes nothing could otherwise repeat forever.
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  WriteAll(STDERR_FILENO, bytes);
}

void ExitProcess(std::uint8_t status) {
  // Has to come first: _exit runs no destructors or exit handlers that could still cut the files.
  CutFilesBeingRewritten();
  _exit(status);
}

}  // namespace descfix::platform
