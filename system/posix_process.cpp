// The process on Linux: its standard streams, its arguments, its rights, its end.
#include "system/process.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "system/process_end.h"
#include "system/retrying.h"

namespace descfix::system {

namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Retrying([&] { return write(fd, bytes.data(), bytes.size()); });
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

void OpenMissingStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is the stream's own, as the ones below it are open.
    const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != stream) {
      dup2(opened, stream);
      close(opened);
    }
  }
}

std::span<const char*> ProgramArguments(int argc, char** argv) {
  if (argc <= 1) {
    return {};
  }
  return {const_cast<const char**>(argv + 1), static_cast<std::size_t>(argc - 1)};
}

bool RunsAsAdministrator() {
  return geteuid() == 0;
}

SystemOption SystemOptionName(std::string_view /*argument*/) {
  return SystemOption::kNone;
}

// The random source never fails once the system has started; the clock and the process id stand
// in where it does, which only makes a clash more likely, and a clash is tried again.
std::uint64_t UnpredictableNumber() {
  std::uint64_t number = 0;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) {
    return number;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
         (static_cast<std::uint64_t>(getpid()) << 44);
}

Input StandardInput() {
  return STDIN_FILENO;
}

int OpenInput(const char* path, Input& input) {
  const int fd = Retrying([&] { return open(path, O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    return errno;
  }
  input = fd;
  return 0;
}

int ReadInput(Input input, void* buffer, std::size_t size, std::size_t& delivered) {
  const ssize_t got = Retrying([&] { return read(static_cast<int>(input), buffer, size); });
  delivered = got > 0 ? static_cast<std::size_t>(got) : 0;
  return got < 0 ? errno : 0;
}

void CloseInput(Input input) {
  close(static_cast<int>(input));
}

bool StandardOutputIsATerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsATerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool StandardOutputIsKept() {
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) != 0) {
    return false;
  }
  if (S_ISREG(output.st_mode)) {
    return true;
  }
  struct stat null {};
  return S_ISCHR(output.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         output.st_rdev == null.st_rdev;
}

int WriteStandardOutput(std::string_view bytes) {
  return WriteAll(STDOUT_FILENO, bytes);
}

// A Linux text file's line ends are those the program writes.
int WriteTextToStandardOutput(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

int WriteStandardError(std::string_view bytes) {
  return WriteAll(STDERR_FILENO, bytes);
}

std::string_view ErrorText(int error) {
  return std::strerror(error);
}

void EndProcess(std::uint8_t status) {
  _exit(status);
}

}  // namespace descfix::system
