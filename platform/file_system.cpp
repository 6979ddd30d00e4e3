/*
 * Keeps the file system in use behind a slot returned by reference, so that another can replace
 * the POSIX one.
 */
#include "platform/file_system.h"

#include "platform/posix_file_system.h"

namespace descfix::platform {

namespace {
PosixFileSystem realFileSystem;
constinit FileSystem* installedFileSystem = &realFileSystem;
}  // namespace

template <>
FileSystem*& InstalledSlot<FileSystem>() {
  return installedFileSystem;
}

}  // namespace descfix::platform
