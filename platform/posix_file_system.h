/*
 * Implements the FileSystem interface with POSIX calls. A method returns 0 or the errno value and
 * hands its results out through references; a handle from Open or Create is valid until Close.
 */
#pragma once

#include "platform/file_system.h"

namespace descfix::platform {

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const char* path, Access access, int& handle) override;
  int Create(const char* path, Links links, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int Close(int handle) override;
  int Remove(const char* path) override;
  int Inspect(const char* path, Links links, Identity& identity) override;
};

}  // namespace descfix::platform
