#include "platform/file_system.h"

#include "platform/posix_file_system.h"

namespace descfix::platform {
namespace {

FileSystem*& Installed() {
  static PosixFileSystem real;
  static FileSystem* installed = &real;
  return installed;
}

}  // namespace

FileSystem& CurrentFileSystem() {
  return *Installed();
}

FileSystem* ReplaceFileSystem(FileSystem* replacement) {
  FileSystem* previous = Installed();
  Installed() = replacement;
  return previous;
}

void RestoreFileSystem(FileSystem* previous) {
  Installed() = previous;
}

}  // namespace descfix::platform
