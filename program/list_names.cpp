// The file of names read, and split at each name's end into the names of lists.
#include "program/list_names.h"

#include "run_end/run_end.h"
#include "system/path_name.h"
#include "system/process.h"
#include "tables/check_points.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

constexpr std::size_t kBlockSize = 64 * 1024;

// From standard input, or from the file, whatever kind of file opens for reading at its name: a
// pipe, /dev/stdin, a process substitution. The system's error number where the open or a read
// fails, else 0. `take` is given each block read.
template <typename Take>
int ReadEach(std::string_view path, Take take) {
  static char block[kBlockSize];
  system::Input input = system::StandardInput();
  if (path != "-") {
    if (const int error = system::OpenInput(system::PathName(path).CString(), input); error != 0) {
      return error;
    }
  }
  int error = 0;
  for (std::size_t delivered = 0;
       (error = system::ReadInput(input, block, sizeof block, delivered)) == 0 && delivered != 0;) {
    take(std::string_view(block, delivered));
  }
  if (path != "-") {
    system::CloseInput(input);
  }
  return error;
}

}  // namespace

int ListNames::ReadBytes(std::string_view path) {
  return ReadEach(path, [&](std::string_view block) {
    for (const char byte : block) {
      if (!bytes_.Add(byte)) {
        EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheNames});
      }
    }
  });
}

int ListNames::ReadFrom(std::string_view path, char end, std::span<const char* const> typed) {
  if (const int error = ReadBytes(path); error != 0) {
    return error;
  }
  // Each name's end becomes a NUL, in place, once the bytes no longer move.
  if (bytes_.Size() != 0 && *(bytes_.end() - 1) != end && !bytes_.Add(end)) {
    EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheNames});
  }
  char* start = bytes_.begin();
  for (char* byte = bytes_.begin(); byte != bytes_.end(); ++byte) {
    if (*byte != end) {
      continue;
    }
    *byte = '\0';
    if (end == '\n' && byte != start && *(byte - 1) == '\r') {
      *(byte - 1) = '\0';
    }
    if (!names_.Add(start)) {
      EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheNames});
    }
    start = byte + 1;
  }
  for (const char* name : typed) {
    if (!names_.Add(name)) {
      EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheNames});
    }
  }
  return 0;
}

}  // namespace descfix
