#include "platform/process.h"

#include <unistd.h>

#include <cerrno>

namespace descfix::platform {

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ExitProcess(std::uint8_t status) {
  _exit(status);
}

}  // namespace descfix::platform
