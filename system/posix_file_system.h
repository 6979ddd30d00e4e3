// The file system on Linux's system calls.
#pragma once

#include <array>

#include "system/file_system.h"
#include "system/path_name.h"

namespace descfix::system {

// An existing file that is created over is rewritten where it stands and cut at the end of what
// was written when it is first synced, or closed, rather than emptied first: emptying a large file
// and allocating it anew costs the kernel more than the copy into it does. Until it is cut, what it
// held before lies past what was written, and it is cut where its handle stands; PrepareForExit
// cuts every such file still open. A locked file is rewritten through the lock's own open file,
// so that a lease can keep writers out: Linux grants one only to the one open file there is.
class PosixFileSystem final : public FileSystem {
 public:
  int Open(const char* path, Access access, Links links, int& handle) override;
  int Duplicate(int handle, Access access, int& copy) override;
  int RewriteInPlace(int handle, int& rewritten) override;
  int Create(const char* path, const Creation& creation, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) override;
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
  int InspectOpen(int handle, Status& status) override;
  int Lock(const char* path, Links links, int& handle) override;
  int MayCreateIn(const char* directory) override;
  bool FoldsCase(const char* path) override;
  void PrepareForExit() override;

 private:
  int* RewrittenSlot(int handle);
  int ExistingFile(const char* path, int& handle);
  int RewriteFromStart(int fd, int& handle);
  void RemoveUnnamedCopy(int handle);

  // The handles of the files being rewritten, -1 where there is none. The program has at most
  // two files open at a time.
  std::array<int, 4> filesBeingRewritten_ = {-1, -1, -1, -1};
  // The copy in the making that has no name of its own yet, -1 when there is none, and its path.
  int copyInTheMaking_ = -1;
  PathName copyPath_{""};
  // The program holds two locks at a time: a list's and its directory's.
  std::array<int, 4> locks_ = {-1, -1, -1, -1};
  // The file that a lease keeps writers out of, -1 when there is none; when the lease was taken,
  // in seconds of the monotonic clock, and how long the system lets a lease keep a writer waiting.
  int leased_ = -1;
  double leasedAt_ = 0;
  double breakSeconds_ = 0;
};

}  // namespace descfix::system
