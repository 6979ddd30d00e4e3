#include "platform/file_system.h"

#include "platform/posix_file_system.h"

namespace descfix::platform {

template <>
FileSystem*& InstalledSlot<FileSystem>() {
  static PosixFileSystem real;
  static FileSystem* installed = &real;
  return installed;
}

}  // namespace descfix::platform
