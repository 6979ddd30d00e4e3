#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_creation.h"
#include "platform/path_name.h"
#include "platform/retrying.h"

namespace descfix::platform {
namespace {

using Creation = FileSystem::Creation;

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 0777;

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
bool IsReadOnly(const struct stat& status) {
  return (status.st_mode & kAnyWrite) == 0;
}

// A FIFO or a device at the name is opened without waiting for a peer, and then refused.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  return Retrying([&] { return open(path, flags | O_CLOEXEC | O_NONBLOCK, mode); });
}

int Refused(int fd, int error) {
  close(fd);
  return error;
}

int CutAtWrittenEnd(int fd) {
  const off_t written = lseek(fd, 0, SEEK_CUR);
  if (written < 0 || Retrying([&] { return ftruncate(fd, written); }) != 0) {
    return LastError();
  }
  return 0;
}

// A file that lets the process give it the list's permission bits and, where it may, the list's
// owner: a file of another account, that the process may write but not change, is refused.
int TakeOwnerAndPermissions(int fd, const FileSystem::Status& like) {
  if (fchown(fd, like.owner, like.group) != 0 && errno != EPERM) {
    return LastError();
  }
  if (fchmod(fd, like.permissions & kPermissionBits) != 0) {
    return LastError();
  }
  return 0;
}

int NewFile(const char* path, const Creation& creation, int& handle) {
  const bool copy = creation.kind == Creation::Kind::kCopyOf;
  const mode_t mode = creation.kind == Creation::Kind::kInPlace ? 0666 : 0600;
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) {
    return LastError();
  }
  if (copy) {
    if (const int refused = TakeOwnerAndPermissions(fd, creation.like); refused != 0) {
      unlink(path);
      return Refused(fd, refused);
    }
  }
  handle = fd;
  return 0;
}

// The run's own file of that name, left by an earlier run, goes; anything else stays and is
// refused.
int RemovePrivateFile(const char* path) {
  struct stat status {};
  if (lstat(path, &status) != 0) {
    return LastError() == ENOENT ? 0 : LastError();
  }
  if (!S_ISREG(status.st_mode) || IsReadOnly(status) || status.st_uid != geteuid()) {
    return EACCES;
  }
  return unlink(path) != 0 && errno != ENOENT ? LastError() : 0;
}

}  // namespace

int* PosixFileSystem::RewrittenSlot(int handle) {
  for (int& slot : filesBeingRewritten_) {
    if (slot == handle) {
      return &slot;
    }
  }
  return nullptr;
}

// An existing file is checked before it is emptied, so that a refused create leaves it as it was.
int PosixFileSystem::ExistingFile(const char* path, const Creation& creation, int& handle) {
  const bool copy = creation.kind == Creation::Kind::kCopyOf;
  const int fd = OpenRetrying(path, O_WRONLY | (copy ? O_NOFOLLOW : 0));
  if (fd < 0) {
    return LastError();
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return Refused(fd, LastError());
  }
  if (!S_ISREG(status.st_mode) || IsReadOnly(status) || (copy && status.st_nlink != 1)) {
    return Refused(fd, EACCES);
  }
  if (copy) {
    if (const int refused = TakeOwnerAndPermissions(fd, creation.like); refused != 0) {
      return Refused(fd, refused);
    }
  }
  if (int* const free = RewrittenSlot(-1); free != nullptr) {
    *free = fd;
  } else if (Retrying([&] { return ftruncate(fd, 0); }) != 0) {
    return Refused(fd, LastError());
  }
  handle = fd;
  return 0;
}

int PosixFileSystem::Open(const char* path, Access access, int& handle) {
  const int fd = OpenRetrying(path, access == Access::kRead ? O_RDONLY : O_RDWR);
  if (fd < 0) {
    return LastError();
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return Refused(fd, LastError());
  }
  if (S_ISDIR(status.st_mode)) {
    return Refused(fd, EISDIR);
  }
  if (!S_ISREG(status.st_mode) || (access == Access::kReadWrite && IsReadOnly(status))) {
    return Refused(fd, EACCES);
  }
  handle = fd;
  return 0;
}

int PosixFileSystem::Create(const char* path, const Creation& creation, int& handle) {
  return CreateInTwoAttempts(
      creation.kind == Creation::Kind::kPrivate, [&] { return NewFile(path, creation, handle); },
      [&] { return RemovePrivateFile(path); },
      [&] { return ExistingFile(path, creation, handle); });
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
  const int fd = OpenRetrying(DirectoryOf(path).CString(), O_RDONLY | O_DIRECTORY);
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

void PosixFileSystem::PrepareForExit() {
  for (int& slot : filesBeingRewritten_) {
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
  status.permissions = entry.st_mode & kPermissionBits;
  status.owner = entry.st_uid;
  status.group = entry.st_gid;
  status.names = entry.st_nlink;
  return 0;
}

int PosixFileSystem::Lock(const char* path, int& handle) {
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) {
    return LastError();
  }
  // Held by the open descriptor, until it is closed.
  if (Retrying([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    return Refused(fd, errno == EAGAIN ? EWOULDBLOCK : LastError());
  }
  handle = fd;
  return 0;
}

namespace {
PosixFileSystem realFileSystem;
constinit FileSystem* installedFileSystem = &realFileSystem;
}  // namespace

template <>
FileSystem*& InstalledSlot<FileSystem>() {
  return installedFileSystem;
}

}  // namespace descfix::platform
