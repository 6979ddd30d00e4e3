#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/path_name.h"
#include "platform/retrying.h"

namespace descfix::platform {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

int LastError() {
  return errno;
}

FileSystem::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return FileSystem::Kind::kRegular;
  }
  if (S_ISDIR(mode)) {
    return FileSystem::Kind::kDirectory;
  }
  return S_ISLNK(mode) ? FileSystem::Kind::kSymbolicLink : FileSystem::Kind::kOther;
}

// Root may write where the permission bits forbid it; the read-only mark must hold for everyone.
bool IsReadOnly(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & kAnyWrite) == 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  return Retrying([&] { return open(path, flags | O_CLOEXEC, mode); });
}

// The handles of the files being rewritten, -1 where there is none. The program has at most two
// files open at a time.
std::array<int, 4> filesBeingRewritten = {-1, -1, -1, -1};

int* RewrittenSlot(int fd) {
  for (int& slot : filesBeingRewritten) {
    if (slot == fd) {
      return &slot;
    }
  }
  return nullptr;
}

int CutAtWrittenEnd(int fd) {
  const off_t written = lseek(fd, 0, SEEK_CUR);
  if (written < 0 || Retrying([&] { return ftruncate(fd, written); }) != 0) {
    return LastError();
  }
  return 0;
}

int RefuseIfReadOnly(int fd, int& handle) {
  if (IsReadOnly(fd)) {
    close(fd);
    return EACCES;
  }
  handle = fd;
  return 0;
}

int NewFile(const char* path, int& handle) {
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    return LastError();
  }
  handle = fd;
  return 0;
}

// An existing file is checked for the read-only mark before it is emptied, so that a refused
// create leaves it as it was.
int EmptiedFile(const char* path, int extraFlags, int& handle) {
  const int fd = OpenRetrying(path, O_WRONLY | extraFlags);
  if (fd < 0) {
    return LastError();
  }
  if (const int refused = RefuseIfReadOnly(fd, handle); refused != 0) {
    return refused;
  }
  if (int* const free = RewrittenSlot(-1); free != nullptr) {
    *free = fd;
    return 0;
  }
  if (Retrying([&] { return ftruncate(fd, 0); }) != 0) {
    const int error = LastError();
    close(fd);
    return error;
  }
  return 0;
}

}  // namespace

int PosixFileSystem::Open(const char* path, Access access, int& handle) {
  const int fd = OpenRetrying(path, access == Access::kRead ? O_RDONLY : O_RDWR);
  if (fd < 0) {
    return LastError();
  }
  if (access == Access::kRead) {
    handle = fd;
    return 0;
  }
  return RefuseIfReadOnly(fd, handle);
}

int PosixFileSystem::Create(const char* path, Links links, int& handle) {
  const int extraFlags = links == Links::kRefuse ? O_NOFOLLOW : 0;
  // Two attempts cover a file that is removed between them; a third race is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int created = NewFile(path, handle); created != EEXIST) {
      return created;
    }
    if (const int emptied = EmptiedFile(path, extraFlags, handle); emptied != ENOENT) {
      return emptied;
    }
  }
  return ENOENT;
}

int PosixFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  const ssize_t count = Retrying([&] { return read(handle, buffer, size); });
  if (count < 0) {
    return LastError();
  }
  delivered = static_cast<std::size_t>(count);
  return 0;
}

int PosixFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  const ssize_t count = Retrying([&] { return write(handle, buffer, size); });
  if (count < 0) {
    return LastError();
  }
  taken = static_cast<std::size_t>(count);
  return 0;
}

int PosixFileSystem::Sync(int handle) {
  // What the file held before must not come back after a power cut from behind what was written.
  if (RewrittenSlot(handle) != nullptr) {
    if (const int cut = CutAtWrittenEnd(handle); cut != 0) {
      return cut;
    }
  }
  if (Retrying([&] { return fsync(handle); }) != 0) {
    return LastError();
  }
  return 0;
}

int PosixFileSystem::SyncDirectory(const char* path) {
  const char* const slash = std::strrchr(path, '/');
  std::array<char, PathName::kLimit + 1> directory{'.'};
  if (slash != nullptr) {
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (length > PathName::kLimit) {
      return ENAMETOOLONG;
    }
    std::memcpy(directory.data(), path, length);
    directory[length] = '\0';
  }
  const int fd = OpenRetrying(directory.data(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    return LastError();
  }
  const int synced = Sync(fd);
  close(fd);
  return synced;
}

int PosixFileSystem::Close(int handle) {
  int cut = 0;
  if (int* const slot = RewrittenSlot(handle); slot != nullptr) {
    *slot = -1;
    cut = CutAtWrittenEnd(handle);
  }
  // Linux releases the descriptor even when close reports EINTR, so it must not be retried.
  if (close(handle) != 0 && errno != EINTR) {
    return LastError();
  }
  return cut;
}

void CutFilesBeingRewritten() {
  for (int& slot : filesBeingRewritten) {
    if (slot >= 0) {
      CutAtWrittenEnd(slot);
      slot = -1;
    }
  }
}

int PosixFileSystem::Remove(const char* path) {
  if (unlink(path) != 0) {
    return LastError();
  }
  return 0;
}

int PosixFileSystem::Inspect(const char* path, Links links, Status& status) {
  struct stat entry {};
  const int result = links == Links::kFollow ? stat(path, &entry) : lstat(path, &entry);
  if (result != 0) {
    return LastError();
  }
  status.identity = {static_cast<std::uint64_t>(entry.st_dev),
                     static_cast<std::uint64_t>(entry.st_ino)};
  status.kind = KindOf(entry.st_mode);
  status.size = static_cast<std::uint64_t>(entry.st_size);
  status.modified = std::int64_t{entry.st_mtim.tv_sec} * 1'000'000'000 + entry.st_mtim.tv_nsec;
  return 0;
}

}  // namespace descfix::platform
