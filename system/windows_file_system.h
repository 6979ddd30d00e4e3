// The file system on the Win32 API.
#pragma once

#include <array>

#include "system/file_system.h"

namespace descfix::system {

// The file services on the Win32 API, with the names in wide characters. A lock is a named
// mutex of the file's identity, so that it binds only those that ask for it, as the interface
// promises: a byte-range lock on a list would stop the board software from reading it. A locked
// file's handle lets others read and write it, but not rename or delete it, until it is closed;
// while it is rewritten, others may only read it. A copy takes the hidden and system marks of the
// file whose access list it is to take (Creation::accessListOf).
class WindowsFileSystem final : public FileSystem {
 public:
  int Open(Name path, Access access, Links links, int& handle) override;
  int OpenDirectory(Name path, int& directory) override;
  int Duplicate(int handle, Access access, int& copy) override;
  int RewriteInPlace(int handle, int& rewritten) override;
  int Create(Name path, const Creation& creation, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) override;
  int Seek(int handle, std::uint64_t offset) override;
  int Extend(int handle, std::uint64_t size) override;
  int Sync(int handle) override;
  int SetModified(int handle, std::int64_t modified) override;
  int SyncDirectory(Name path) override;
  int Close(int handle) override;
  int Remove(Name path, int handle) override;
  int Rename(int handle, Name from, Name to) override;
  int KeepOutWriters(int handle) override;
  int WritersKeptOut(int handle) override;
  int Inspect(Name path, Links links, Status& status) override;
  int InspectOpen(int handle, Status& status) override;
  int InspectHolder(Name path, Links links, Status& status) override;
  int FindHole(int handle, std::uint64_t& offset) override;
  int RoomOn(Name directory, Room& room) override;
  int Lock(Name path, Links links, int& handle) override;
  int LockOpen(int handle) override;
  int MayCreateIn(Name directory) override;
  bool FoldsCase(Name path) override;
  void PrepareForExit() override;

 private:
  struct HeldLock {
    // What the caller holds: the file's handle, or the mutex where the lock is a directory's.
    int handle = -1;
    int mutex = -1;
  };
  HeldLock* LockSlot(int handle);
  void RemoveUnnamedCopy(int handle);
  int HoldMutexOf(const Identity& identity, int& mutex);

  // The locks held: the program holds two at a time.
  std::array<HeldLock, 4> locks_{};
  // The copy in the making that has no name of its own yet, -1 when there is none.
  int copyInTheMaking_ = -1;
};

}  // namespace descfix::system
