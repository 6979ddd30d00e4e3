// The file of names read, and split at each name's end into the names of lists.
#include "program/list_names.h"

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "run_end/run_end.h"
#include "system/path_name.h"
#include "system/process.h"
#include "tables/check_points.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

constexpr std::size_t kBlockSize = 64 * 1024;

// From standard input, or from the file; the system's error number where a read fails, else 0.
// `take` is given each block read.
template <typename Take>
int ReadEach(std::string_view path, Take take) {
  static char block[kBlockSize];
  if (path == "-") {
    for (;;) {
      std::size_t delivered = 0;
      if (const int error = system::ReadStandardInput(block, sizeof block, delivered);
          error != 0 || delivered == 0) {
        return error;
      }
      take(std::string_view(block, delivered));
    }
  }
  const system::PathName name(path);
  dos::File file;
  dos::OpenFile(file, name.CString(), system::FileSystem::Access::kRead);
  for (std::size_t delivered = 0; (delivered = dos::ReadBlock(file, block, sizeof block)) != 0;) {
    take(std::string_view(block, delivered));
  }
  if (file.handle != dos::File::kClosed) {
    dos::CloseFile(file);
  }
  return dos::TakeIoError() != 0 ? dos::IoErrorCause().error : 0;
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
