#pragma once

#include <array>

#include "system/file_system.h"

namespace descfix::system {

// The file services on the Win32 API, with the names in wide characters. A lock is a named
// mutex of the file's identity, so that it binds only those that ask for it, as the interface
// promises: a byte-range lock on a list would stop the board software from reading it.
class WindowsFileSystem final : public FileSystem {
 public:
  int Open(const char* path, Access access, int& handle) override;
  int Create(const char* path, const Creation& creation, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int Seek(int handle, std::uint64_t offset) override;
  int Extend(int handle, std::uint64_t size) override;
  int Sync(int handle) override;
  int SyncDirectory(const char* path) override;
  int Close(int handle) override;
  int Remove(const char* path, int handle) override;
  int Rename(int handle, const char* from, const char* to) override;
  int KeepOutWriters(int handle) override;
  int WritersKeptOut(int handle) override;
  int Inspect(const char* path, Links links, Status& status) override;
  int Lock(const char* path, int& handle) override;
  void PrepareForExit() override;

 private:
  int* LockSlot(int handle);
  void RemoveUnnamedCopy(int handle);

  // The handles of the locks held, -1 where there is none: the program holds two at a time.
  std::array<int, 4> locks_ = {-1, -1, -1, -1};
  // The copy in the making that has no name of its own yet, -1 when there is none.
  int copyInTheMaking_ = -1;
};

}  // namespace descfix::system
