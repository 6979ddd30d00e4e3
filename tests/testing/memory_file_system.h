/*
 * Declares a file system whose whole state is the contents by path, the open handles and the next
 * handle number. A fuzz target can fill the contents directly, run code against the interface, and
 * then look at the contents again.
 */
#pragma once

#include <map>
#include <string>

#include "system/file_system.h"

namespace descfix::testing {

// Files held in memory by name, for fuzz targets that must not touch the disk. Reads and writes
// go from and to the position of an open handle; nothing ever fails.
class MemoryFileSystem final : public system::FileSystem {
 public:
  // The keys are the paths exactly as they are passed, compared byte by byte: "A", "a" and "./A"
  // are three files.
  std::map<std::string, std::string> files;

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
  // Holds the file's path rather than a pointer to its bytes, so Rename has to change it here too.
  // The position counts bytes from the file's start.
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
  };
  int Handle(const char* path);

  // Handles on files, from the call that gave them out until Close; a directory's number is not
  // entered.
  std::map<int, OpenFile> open_;
  // Starts after 0, 1 and 2, the standard streams' descriptors.
  int nextHandle_ = 3;
};

}  // namespace descfix::testing
