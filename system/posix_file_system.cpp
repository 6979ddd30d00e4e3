// The file system on Linux's system calls: files opened, made in place, locked, synced, renamed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "system/error_numbers.h"
#include "system/file_system.h"
#include "system/path_name.h"
#include "system/posix_path_walk.h"
#include "system/retrying.h"

namespace descfix::system {

// A file rewritten in place (RewriteInPlace) is rewritten where it stands and cut at the end of
// what was written when it is first synced, or closed, rather than emptied first: emptying a large
// file and allocating it anew costs the kernel more than the copy into it does. Until it is cut,
// what it held before lies past what was written, and it is cut where its handle stands;
// PrepareForExit cuts every such file still open. A locked file is rewritten through the lock's own
// open file, so that a lease can keep writers out: Linux grants one only to the one open file there
// is.
class PosixFileSystem final : public FileSystem {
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
  int* RewrittenSlot(int handle);
  int RewriteFromStart(int fd, int& handle);
  void RemoveUnnamedCopy(int handle);
  void ForgetCopyInTheMaking();

  // The handles of the files being rewritten, -1 where there is none. The program has at most
  // two files open at a time.
  std::array<int, 4> filesBeingRewritten_ = {-1, -1, -1, -1};
  // The copy in the making that has no name of its own yet, -1 when there is none, and where it
  // was made: its directory, open as a handle of its own, and its name there.
  int copyInTheMaking_ = -1;
  int copyDirectory_ = -1;
  std::array<char, NAME_MAX + 1> copyName_{};
  // A lock held: the handle of the file it guards, and the lock file, in the account's own lock
  // directory, named after the guarded file's identity.
  struct HeldLock {
    int handle = -1;
    int lockFile = -1;
    std::array<char, 40> name{};
  };
  int TakeLockOf(const struct stat& guarded, int guardedFile, HeldLock& held);
  void ReleaseLock(HeldLock& held);
  // The program holds two locks at a time: a list's and its directory's.
  std::array<HeldLock, 4> locks_{};
  // The account's own lock directory, open once it is first needed; -1 until then.
  int lockDirectory_ = -1;
  // The file that a lease keeps writers out of, -1 when there is none; when the lease was taken,
  // in seconds of the monotonic clock, and how long the system lets a lease keep a writer waiting.
  int leased_ = -1;
  double leasedAt_ = 0;
  double breakSeconds_ = 0;
};

namespace {

using Creation = FileSystem::Creation;

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 0777;

int LastError() {
  return errno;
}

// Where the walk of a Name's path starts.
int StartOf(const FileSystem::Name& name) {
  return name.directory == FileSystem::kWorkingDirectory ? AT_FDCWD : name.directory;
}

int Resolve(const FileSystem::Name& name, bool followLast, Place& place) {
  return system::Resolve(StartOf(name), name.path, followLast, place);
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

// What the path leads to, resolved and opened as a handle that can only look at it (LookAt), with
// its status. A link there, one put at the name after the walk or one that was not to be
// followed, is refused as too many links.
int LookAtPath(const FileSystem::Name& path, bool followLast, Place& place, struct stat& status,
               int& looked) {
  if (const int error = Resolve(path, followLast, place); error != 0) {
    return error;
  }
  looked = LookAt(place, status);
  if (looked < 0) {
    return LastError();
  }
  return S_ISLNK(status.st_mode) ? Refused(looked, ELOOP) : 0;
}

// The regular file open as `inspected`, a handle that can only look at it, opened to read or
// write through that same open: through the process's table of open files, or where /proc is not
// mounted, at its name in its directory, without following a link, waiting for a peer or taking
// a terminal, and only while it is still the file that was looked at.
int OpenInspected(int inspected, const Place& place, int flags, int& handle) {
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", inspected);
  int fd = OpenRetrying(proc, flags);
  if (fd < 0 && errno == ENOENT) {
    fd = Retrying([&] {
      return openat(place.directory, place.name.data(),
                    flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    });
  }
  if (fd < 0) {
    return LastError();
  }
  struct stat opened {};
  struct stat looked {};
  if (fstat(fd, &opened) != 0 || fstat(inspected, &looked) != 0 || opened.st_dev != looked.st_dev ||
      opened.st_ino != looked.st_ino) {
    return Refused(fd, EACCES);
  }
  handle = fd;
  return 0;
}

// A file no longer than what was written is left uncut: fusefat refuses (EPERM) a length that
// is not shorter than the file's.
int CutAtWrittenEnd(int fd) {
  const off_t written = lseek(fd, 0, SEEK_CUR);
  struct stat status {};
  if (written < 0 || fstat(fd, &status) != 0) {
    return LastError();
  }
  if (status.st_size > written && Retrying([&] { return ftruncate(fd, written); }) != 0) {
    return LastError();
  }
  return 0;
}

// The errors of a file system that keeps no owners or modes of its own (FAT; NTFS without a user
// mapping), or of a change the process may not make.
bool IsRefusedChange(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// A file that lets the process give it the list's permission bits and, where it may, the list's
// owner: a file of another account, that the process may write but not change, is refused. Where
// the file system refuses the change, the file is kept as long as it is no more readable or
// writable than the list: it then has what it was to have, or what the list has on that same file
// system.
int TakeOwnerAndPermissions(int fd, const FileSystem::Status& like) {
  if (fchown(fd, like.owner, like.group) != 0 && !IsRefusedChange(errno)) {
    return LastError();
  }
  const mode_t wanted = like.permissions & kPermissionBits;
  if (fchmod(fd, wanted) == 0) {
    return 0;
  }
  const int refused = LastError();
  struct stat made {};
  if (!IsRefusedChange(refused) || fstat(fd, &made) != 0 ||
      (made.st_mode & kPermissionBits & ~wanted) != 0) {
    return refused;
  }
  return 0;
}

// The access list that Linux keeps beside the permission bits, as the file system stores it.
constexpr const char* kAccessList = "system.posix_acl_access";

// The errors of a file system that keeps no access lists, or of a file that has none.
bool HasNoAccessList(int error) {
  return error == ENODATA || error == EOPNOTSUPP || error == ENOSYS;
}

// A new file takes its directory's default access list, and the mode it is then given opens that
// list's mask to whom the list names: the list goes, and the permission bits alone say who may
// read and write it.
int DropInheritedAccessList(int fd) {
  return fremovexattr(fd, kAccessList) == 0 || HasNoAccessList(errno) ? 0 : LastError();
}

// The access list of the file open as `from`, where it has one, given to the copy `to`, which
// has the file's permission bits already: the list says the same of them.
int TakeAccessList(int from, int to) {
  std::array<char, 8192> list{};
  const ssize_t size = fgetxattr(from, kAccessList, list.data(), list.size());
  if (size < 0) {
    return HasNoAccessList(errno) ? 0 : LastError();
  }
  return fsetxattr(to, kAccessList, list.data(), static_cast<std::size_t>(size), 0) == 0
             ? 0
             : LastError();
}

// A copy in the making or a private file has the access it is made with and no other.
int GiveAccess(int fd, const Creation& creation) {
  if (const int dropped = DropInheritedAccessList(fd); dropped != 0) {
    return dropped;
  }
  if (creation.kind != Creation::Kind::kCopyOf) {
    return 0;
  }
  if (const int refused = TakeOwnerAndPermissions(fd, creation.like); refused != 0) {
    return refused;
  }
  return creation.accessListOf >= 0 ? TakeAccessList(creation.accessListOf, fd) : 0;
}

int NewFile(const Place& place, const Creation& creation, int& handle) {
  const int fd = Retrying([&] {
    return openat(place.directory, place.name.data(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  });
  if (fd < 0) {
    return LastError();
  }
  if (const int refused = GiveAccess(fd, creation); refused != 0) {
    unlinkat(place.directory, place.name.data(), 0);
    return Refused(fd, refused);
  }
  handle = fd;
  return 0;
}

// The existing file at a name that must be a regular one, with no other name, that may be written:
// what a rename may replace.
int ReplaceableAt(const Place& place) {
  struct stat status {};
  if (fstatat(place.directory, place.name.data(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError() == ENOENT ? 0 : LastError();
  }
  if (!S_ISREG(status.st_mode) || IsReadOnly(status) || status.st_nlink != 1) {
    return EACCES;
  }
  return 0;
}

// Whether the name leads, itself and not through a link, to the file open as `fd`.
int NamesTheFile(const Place& place, int fd) {
  struct stat named {};
  struct stat opened {};
  if (fstatat(place.directory, place.name.data(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(fd, &opened) != 0) {
    return LastError();
  }
  return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino ? 0 : EACCES;
}

// A lease that is broken signals the holder, and the signal's default would end the run; the run
// learns of a broken lease by asking, before it cuts the file.
void TakeLeaseBreak(int) {}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// How long the system keeps a writer waiting on a broken lease before it ends the lease; 45 s,
// Linux's own default, where that cannot be read.
double LeaseBreakSeconds() {
  constexpr double kLinuxDefault = 45;
  const int fd = OpenRetrying("/proc/sys/fs/lease-break-time", O_RDONLY);
  if (fd < 0) {
    return kLinuxDefault;
  }
  char digits[16] = {};
  const ssize_t count = Retrying([&] { return read(fd, digits, sizeof digits - 1); });
  close(fd);
  if (count <= 0) {
    return kLinuxDefault;
  }
  double seconds = 0;
  for (ssize_t index = 0; index < count && digits[index] >= '0' && digits[index] <= '9'; ++index) {
    seconds = seconds * 10 + (digits[index] - '0');
  }
  return seconds;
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

// The file is cut where the writes end once they are done, or emptied now where no more files
// can be kept to be cut.
int PosixFileSystem::RewriteFromStart(int fd, int& handle) {
  if (int* const free = RewrittenSlot(-1); free != nullptr) {
    *free = fd;
  } else if (Retrying([&] { return ftruncate(fd, 0); }) != 0) {
    return Refused(fd, LastError());
  }
  handle = fd;
  return 0;
}

// A copy in the making that is closed, or left open when the process ends, before it has its
// name goes.
void PosixFileSystem::RemoveUnnamedCopy(int handle) {
  if (copyInTheMaking_ >= 0 && copyInTheMaking_ == handle) {
    Place place;
    if (Resolve(copyDirectory_, copyName_.data(), false, place) == 0 &&
        NamesTheFile(place, handle) == 0) {
      unlinkat(place.directory, place.name.data(), 0);
    }
    ForgetCopyInTheMaking();
  }
}

void PosixFileSystem::ForgetCopyInTheMaking() {
  if (copyDirectory_ >= 0) {
    close(copyDirectory_);
  }
  copyInTheMaking_ = -1;
  copyDirectory_ = -1;
}

// O_PATH: the handle finds names in the directory for the *at calls, and reads nothing.
int PosixFileSystem::OpenDirectory(Name path, int& directory) {
  Place place;
  struct stat status {};
  int looked = -1;
  if (const int error = LookAtPath(path, true, place, status, looked); error != 0) {
    return error;
  }
  if (!S_ISDIR(status.st_mode)) {
    return Refused(looked, ENOTDIR);
  }
  directory = looked;
  return 0;
}

int PosixFileSystem::Open(Name path, Access access, Links links, int& handle) {
  Place place;
  struct stat status {};
  int looked = -1;
  if (const int error = LookAtPath(path, links == Links::kFollow, place, status, looked);
      error != 0) {
    return error;
  }
  if (S_ISDIR(status.st_mode)) {
    return Refused(looked, EISDIR);
  }
  if (!S_ISREG(status.st_mode) || (access == Access::kReadWrite && IsReadOnly(status))) {
    return Refused(looked, EACCES);
  }
  return Refused(looked,
                 OpenInspected(looked, place, access == Access::kRead ? O_RDONLY : O_RDWR, handle));
}

namespace {

// A new open file of the same file, through the process's own table of open files and never a
// name: it has a place of its own in the file, as a FUSE file system such as fusefat needs, which
// keeps one for each open file whatever a read or write asks. Where /proc is not mounted, a
// duplicate shares the place instead.
int ReopenThroughProc(int handle, int flags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", handle);
  const int fd = OpenRetrying(path, flags);
  if (fd < 0) {
    return errno == ENOENT ? fcntl(handle, F_DUPFD_CLOEXEC, 0) : -1;
  }
  struct stat reopened {};
  struct stat original {};
  if (fstat(fd, &reopened) != 0 || fstat(handle, &original) != 0 ||
      reopened.st_dev != original.st_dev || reopened.st_ino != original.st_ino) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// 0 when the file open as `handle` may be written through it: opened to write, and not
// read-only, whoever asks.
int WritableThrough(int handle) {
  const int flags = fcntl(handle, F_GETFL);
  struct stat status {};
  if (flags < 0 || fstat(handle, &status) != 0) {
    return LastError();
  }
  return (flags & O_ACCMODE) == O_RDWR && !IsReadOnly(status) ? 0 : EACCES;
}

}  // namespace

int PosixFileSystem::Duplicate(int handle, Access access, int& copy) {
  if (access == Access::kReadWrite) {
    if (const int refused = WritableThrough(handle); refused != 0) {
      return refused;
    }
  }
  const int fd = ReopenThroughProc(handle, access == Access::kRead ? O_RDONLY : O_RDWR);
  if (fd < 0) {
    return LastError();
  }
  copy = fd;
  return 0;
}

// Through a duplicate of the lock's own open file, the one open file there is, which a lease
// needs; it is never read through, so that its place in the file is its start.
int PosixFileSystem::RewriteInPlace(int handle, int& rewritten) {
  if (const int refused = WritableThrough(handle); refused != 0) {
    return refused;
  }
  const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return LastError();
  }
  if (lseek(fd, 0, SEEK_SET) < 0) {
    return Refused(fd, LastError());
  }
  return RewriteFromStart(fd, rewritten);
}

int PosixFileSystem::Create(Name path, const Creation& creation, int& handle) {
  Place place;
  if (const int error = Resolve(path, false, place); error != 0) {
    return error;
  }
  if (creation.kind == Creation::Kind::kReplacing) {
    // unlinkat never follows a link, and refuses a directory (EISDIR).
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (unlinkat(place.directory, place.name.data(), 0) != 0 && errno != ENOENT) {
        return LastError();
      }
      if (const int created = NewFile(place, creation, handle); created != EEXIST) {
        return created;
      }
    }
    return EEXIST;
  }
  const int created = NewFile(place, creation, handle);
  if (created == 0 && creation.kind == Creation::Kind::kCopyOf) {
    RemoveUnnamedCopy(copyInTheMaking_);
    copyInTheMaking_ = handle;
    copyDirectory_ = fcntl(place.directory, F_DUPFD_CLOEXEC, 0);
    copyName_ = place.name;
  }
  return created;
}

int PosixFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  const ssize_t count = Retrying([&] { return read(handle, buffer, size); });
  if (count < 0) {
    return LastError();
  }
  delivered = static_cast<std::size_t>(count);
  return 0;
}

namespace {

constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;

bool OnFuseVolume(int handle) {
  struct statfs volume {};
  return fstatfs(handle, &volume) == 0 && volume.f_type == kFuseMagic;
}

// fusefat refuses a write that finds no free cluster with EPERM: on a FUSE volume a write to a
// file open for writing is refused for nothing else, and it is the full disk that it means.
int WriteError(int handle) {
  const int error = LastError();
  return error == EPERM && OnFuseVolume(handle) ? ENOSPC : error;
}

}  // namespace

int PosixFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  const ssize_t count = Retrying([&] { return write(handle, buffer, size); });
  if (count < 0) {
    return WriteError(handle);
  }
  taken = static_cast<std::size_t>(count);
  return 0;
}

// With no offsets given, the copy starts and ends where each open file stands, as a read and a
// write do. On the same btrfs or xfs volume the kernel clones the blocks; elsewhere it copies them
// within itself.
int PosixFileSystem::CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) {
  const ssize_t taken =
      Retrying([&] { return copy_file_range(from, nullptr, to, nullptr, count, 0); });
  if (taken < 0) {
    return WriteError(to);
  }
  copied = static_cast<std::uint64_t>(taken);
  return 0;
}

int PosixFileSystem::Seek(int handle, std::uint64_t offset) {
  if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return LastError();
  }
  return 0;
}

// Allocated rather than cut to the length, so that bytes another appends meanwhile stay.
int PosixFileSystem::Extend(int handle, std::uint64_t size) {
  if (Retrying([&] { return fallocate(handle, 0, 0, static_cast<off_t>(size)); }) == 0) {
    return 0;
  }
  if (errno != EOPNOTSUPP) {
    return LastError();
  }
  struct stat status {};
  if (fstat(handle, &status) != 0) {
    return LastError();
  }
  if (static_cast<std::uint64_t>(status.st_size) >= size ||
      Retrying([&] { return ftruncate(handle, static_cast<off_t>(size)); }) == 0) {
    return 0;
  }
  // fusefat makes a file longer only by writing to it, and refuses a longer length (EPERM) on a
  // file open for writing: the writes that follow make it as long.
  const int error = LastError();
  return error == EPERM && OnFuseVolume(handle) ? 0 : error;
}

int PosixFileSystem::Sync(int handle) {
  // What the file held before must not come back after a power cut from behind what was written.
  // Cut once: what another appends afterwards is the file's, and stays.
  if (int* const slot = RewrittenSlot(handle); slot != nullptr) {
    if (const int cut = CutAtWrittenEnd(handle); cut != 0) {
      return cut;
    }
    *slot = -1;
  }
  if (Retrying([&] { return fsync(handle); }) != 0) {
    return LastError();
  }
  return 0;
}

int PosixFileSystem::SetModified(int handle, std::int64_t modified) {
  constexpr std::int64_t kPerSecond = 1'000'000'000;
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(modified / kPerSecond), static_cast<long>(modified % kPerSecond)}};
  return futimens(handle, times) == 0 ? 0 : LastError();
}

int PosixFileSystem::SyncDirectory(Name path) {
  Place place;
  const PathName directory = DirectoryOf(path.path);
  if (const int error = Resolve({path.directory, directory.CString()}, true, place); error != 0) {
    return error;
  }
  const int fd = Retrying([&] {
    return openat(place.directory, place.name.data(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  });
  if (fd < 0) {
    return LastError();
  }
  const int synced = Sync(fd);
  close(fd);
  return synced;
}

// A board's reader closes the list again quickly; a lease is granted only once no other process
// holds the file open.
int PosixFileSystem::KeepOutWriters(int handle) {
  struct sigaction taken {};
  taken.sa_handler = TakeLeaseBreak;
  sigemptyset(&taken.sa_mask);
  taken.sa_flags = SA_RESTART;
  if (sigaction(SIGIO, &taken, nullptr) != 0 || fcntl(handle, F_SETSIG, SIGIO) != 0) {
    return LastError();
  }
  constexpr double kHolderWaitSeconds = 2;
  constexpr timespec kPause{0, 20'000'000};
  const double start = MonotonicSeconds();
  while (fcntl(handle, F_SETLEASE, F_WRLCK) != 0) {
    if (errno != EAGAIN || MonotonicSeconds() - start >= kHolderWaitSeconds) {
      return LastError();
    }
    nanosleep(&kPause, nullptr);
  }
  leased_ = handle;
  leasedAt_ = MonotonicSeconds();
  breakSeconds_ = LeaseBreakSeconds();
  return 0;
}

// A reader that asks only has the lease downgraded; a writer waits until the lease is given up
// or the system's break time is over, whichever comes first.
int PosixFileSystem::WritersKeptOut(int handle) {
  if (handle != leased_) {
    return 0;
  }
  const int lease = fcntl(handle, F_GETLEASE);
  if (lease == F_WRLCK || lease == F_RDLCK) {
    return 0;
  }
  return MonotonicSeconds() - leasedAt_ < breakSeconds_ ? 0 : EWOULDBLOCK;
}

int PosixFileSystem::Close(int handle) {
  int cut = 0;
  if (int* const slot = RewrittenSlot(handle); slot != nullptr) {
    *slot = -1;
    cut = CutAtWrittenEnd(handle);
  }
  // Given up only once the file is cut, so that a writer let in then adds behind what was written.
  if (handle == leased_) {
    fcntl(handle, F_SETLEASE, F_UNLCK);
    leased_ = -1;
  }
  for (HeldLock& lock : locks_) {
    if (lock.handle == handle) {
      ReleaseLock(lock);
    }
  }
  RemoveUnnamedCopy(handle);
  // Linux releases the descriptor even when close reports EINTR, so it must not be retried.
  if (close(handle) != 0 && errno != EINTR) {
    return LastError();
  }
  return cut;
}

// The name with its letters' case swapped leads to a file too, and the directory does not list
// both names: the volume folds case, and lists the name as it was made, in whichever case. Two
// names listed are two files.
bool PosixFileSystem::FoldsCase(Name path) {
  const std::string_view whole(path.path);
  // A path that long leads nowhere: the system refuses it as too long.
  if (whole.size() >= PathName::kLimit) {
    return false;
  }
  const std::size_t nameStart = whole.size() - NameOf(whole).size();
  std::array<char, PathName::kLimit + 1> swapped{};
  std::copy_n(whole.begin(), whole.size(), swapped.begin());
  for (std::size_t at = nameStart; swapped[at] != '\0'; ++at) {
    const char ch = swapped[at];
    swapped[at] = ch >= 'a' && ch <= 'z'   ? static_cast<char>(ch - 'a' + 'A')
                  : ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a')
                                           : ch;
  }
  struct stat status {};
  const int start = StartOf(path);
  if (StatAt(start, path.path, true, status) != 0 ||
      StatAt(start, swapped.data(), true, status) != 0) {
    return false;
  }
  Place place;
  if (Resolve(start, DirectoryOf(whole).CString(), true, place) != 0) {
    return false;
  }
  const int listed = openat(place.directory, place.name.data(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  DIR* const directory = listed < 0 ? nullptr : fdopendir(listed);
  if (directory == nullptr) {
    if (listed >= 0) {
      close(listed);
    }
    return false;
  }
  const std::string_view name(path.path + nameStart);
  const std::string_view swappedName(swapped.data() + nameStart);
  bool nameListed = false;
  bool swappedListed = false;
  while (const dirent* entry = readdir(directory)) {
    nameListed = nameListed || name == entry->d_name;
    swappedListed = swappedListed || swappedName == entry->d_name;
  }
  closedir(directory);
  return !(nameListed && swappedListed);
}

// Asked with the effective ids, as a create is made with them; a read-only file system answers
// as such for a directory that its permission bits let the process write.
int PosixFileSystem::MayCreateIn(Name directory) {
  Place place;
  if (const int error = Resolve(directory, true, place); error != 0) {
    return error;
  }
  return faccessat(place.directory, place.name.data(), W_OK | X_OK, AT_EACCESS) == 0 ? 0
                                                                                     : LastError();
}

void PosixFileSystem::PrepareForExit() {
  for (int& slot : filesBeingRewritten_) {
    if (slot >= 0) {
      CutAtWrittenEnd(slot);
      slot = -1;
    }
  }
  RemoveUnnamedCopy(copyInTheMaking_);
  for (HeldLock& lock : locks_) {
    ReleaseLock(lock);
  }
}

int PosixFileSystem::Remove(Name path, int handle) {
  Place place;
  if (const int error = Resolve(path, false, place); error != 0) {
    return error;
  }
  if (const int named = NamesTheFile(place, handle); named != 0) {
    return named;
  }
  if (unlinkat(place.directory, place.name.data(), 0) != 0) {
    return LastError();
  }
  return 0;
}

// The name is checked again after the rename, so that a file another put in the copy's place in
// the moment between is not taken for the copy.
int PosixFileSystem::Rename(int handle, Name from, Name to) {
  Place source;
  Place target;
  if (const int error = Resolve(from, false, source); error != 0) {
    return error;
  }
  if (const int error = Resolve(to, false, target); error != 0) {
    return error;
  }
  if (const int replaceable = ReplaceableAt(target); replaceable != 0) {
    return replaceable;
  }
  if (renameat(source.directory, source.name.data(), target.directory, target.name.data()) != 0) {
    return LastError();
  }
  if (handle == copyInTheMaking_) {
    ForgetCopyInTheMaking();
  }
  return NamesTheFile(target, handle);
}

namespace {

void Describe(const struct stat& entry, FileSystem::Status& status) {
  status.identity = {static_cast<std::uint64_t>(entry.st_dev),
                     static_cast<std::uint64_t>(entry.st_ino)};
  status.kind = KindOf(entry.st_mode);
  status.size = static_cast<std::uint64_t>(entry.st_size);
  status.modified = std::int64_t{entry.st_mtim.tv_sec} * 1'000'000'000 + entry.st_mtim.tv_nsec;
  status.changed = std::int64_t{entry.st_ctim.tv_sec} * 1'000'000'000 + entry.st_ctim.tv_nsec;
  status.permissions = entry.st_mode & kPermissionBits;
  status.owner = entry.st_uid;
  status.group = entry.st_gid;
  status.names = entry.st_nlink;
  status.ofThisAccount = entry.st_uid == geteuid();
}

}  // namespace

int PosixFileSystem::Inspect(Name path, Links links, Status& status) {
  struct stat entry {};
  if (const int error = StatAt(StartOf(path), path.path, links == Links::kFollow, entry);
      error != 0) {
    return error;
  }
  Describe(entry, status);
  return 0;
}

int PosixFileSystem::InspectHolder(Name path, Links links, Status& status) {
  Place place;
  if (const int error = Resolve(path, links == Links::kFollow, place); error != 0) {
    return error;
  }
  struct stat entry {};
  if (fstatat(place.directory, place.name.data(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return LastError();
  }
  if (fstat(place.directory, &entry) != 0) {
    return LastError();
  }
  Describe(entry, status);
  return 0;
}

// A file system without holes, or without a way to tell of them, has its whole length as data.
// The search moves the open file's place, which is put back.
int PosixFileSystem::FindHole(int handle, std::uint64_t& offset) {
  const off_t place = lseek(handle, 0, SEEK_CUR);
  const off_t hole = place < 0 ? -1 : lseek(handle, 0, SEEK_HOLE);
  if (hole < 0 || lseek(handle, place, SEEK_SET) < 0) {
    return LastError();
  }
  offset = static_cast<std::uint64_t>(hole);
  return 0;
}

// What an account without privilege may take (f_bavail), not what root may: the blocks the file
// system keeps back are the other accounts' last room.
int PosixFileSystem::RoomOn(Name directory, Room& room) {
  Place place;
  struct stat entry {};
  int fd = -1;
  if (const int error = LookAtPath(directory, true, place, entry, fd); error != 0) {
    return error;
  }
  struct statvfs disk {};
  if (fstatvfs(fd, &disk) != 0) {
    return Refused(fd, LastError());
  }
  close(fd);
  room.available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  room.device = static_cast<std::uint64_t>(entry.st_dev);
  return 0;
}

int PosixFileSystem::InspectOpen(int handle, Status& status) {
  struct stat entry {};
  if (fstat(handle, &entry) != 0) {
    return LastError();
  }
  Describe(entry, status);
  return 0;
}

namespace {

// An exclusive lock on the open file, held by its open file description until its last handle is
// closed; the error of a lock that another holds at once when another holds one.
int LockExclusively(int fd) {
  if (Retrying([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    return errno == EAGAIN ? EWOULDBLOCK : LastError();
  }
  return 0;
}

// Where an account keeps its locks: a directory that only it may write, so that no other account
// can take one of its locks, or put a file at a lock's name. Root's is in /run; another account's
// in /tmp under its number. It is found from the account alone, never from the environment: two
// runs of one account, one started from a login and one from cron, must meet at the same locks.
int OpenLockDirectory() {
  char path[PATH_MAX];
  const uid_t self = geteuid();
  if (self == 0) {
    std::snprintf(path, sizeof path, "/run/descfix");
  } else {
    std::snprintf(path, sizeof path, "/tmp/descfix-%u", static_cast<unsigned>(self));
  }
  if (mkdir(path, 0700) != 0 && errno != EEXIST) {
    return -1;
  }
  const int directory = OpenRetrying(path, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status {};
  if (directory < 0 || fstat(directory, &status) != 0) {
    return -1;
  }
  if (status.st_uid != self || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(directory);
    errno = EACCES;
    return -1;
  }
  return directory;
}

}  // namespace

// The lock file is made when it is missing and removed when the lock is given up: one that the
// holder removed as this process opened it is not the lock any longer, and is opened again.
int PosixFileSystem::TakeLockOf(const struct stat& guarded, int guardedFile, HeldLock& held) {
  if (lockDirectory_ < 0 && (lockDirectory_ = OpenLockDirectory()) < 0) {
    // A system without the directory (no /run, or one that cannot be written) locks the file
    // itself, as any account that may open it can: a run is kept out then, not made to fail.
    return LockExclusively(guardedFile);
  }
  std::snprintf(held.name.data(), held.name.size(), "%016llx-%016llx",
                static_cast<unsigned long long>(guarded.st_dev),
                static_cast<unsigned long long>(guarded.st_ino));
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = Retrying([&] {
      return openat(lockDirectory_, held.name.data(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    });
    if (fd < 0) {
      return LastError();
    }
    if (const int locked = LockExclusively(fd); locked != 0) {
      return Refused(fd, locked);
    }
    struct stat locked {};
    struct stat named {};
    if (fstat(fd, &locked) == 0 &&
        fstatat(lockDirectory_, held.name.data(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_ino == named.st_ino && locked.st_dev == named.st_dev) {
      held.lockFile = fd;
      return 0;
    }
    close(fd);
  }
  return EWOULDBLOCK;
}

// Removed while it is held, so that whoever opened it meanwhile finds it gone once it has it.
void PosixFileSystem::ReleaseLock(HeldLock& held) {
  if (held.lockFile >= 0) {
    unlinkat(lockDirectory_, held.name.data(), 0);
    close(held.lockFile);
  }
  held = HeldLock{};
}

// A file is locked through the open file that may write it, where the process may, so that it is
// read and rewritten through that same open file. A directory cannot be opened to write. The lock
// itself is the account's own (TakeLockOf): an account that may only read the file or the
// directory can take no lock that keeps the run out.
int PosixFileSystem::Lock(Name path, Links links, int& handle) {
  HeldLock* const free = std::find_if(locks_.begin(), locks_.end(),
                                      [](const HeldLock& held) { return held.handle == -1; });
  if (free == locks_.end()) {
    return EMFILE;
  }
  Place place;
  struct stat status {};
  int looked = -1;
  if (const int error = LookAtPath(path, links == Links::kFollow, place, status, looked);
      error != 0) {
    return error;
  }
  // Never opened, and refused by what looks at it.
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    free->handle = looked;
    handle = looked;
    return 0;
  }
  int fd = -1;
  int error = S_ISDIR(status.st_mode) ? EISDIR : OpenInspected(looked, place, O_RDWR, fd);
  if (error == EACCES || error == EISDIR || error == EROFS || error == ETXTBSY) {
    error =
        OpenInspected(looked, place, O_RDONLY | (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0), fd);
  }
  close(looked);
  if (error != 0) {
    return error;
  }
  if (const int locked = TakeLockOf(status, fd, *free); locked != 0) {
    *free = HeldLock{};
    return Refused(fd, locked);
  }
  free->handle = fd;
  handle = fd;
  return 0;
}

int PosixFileSystem::LockOpen(int handle) {
  return LockExclusively(handle);
}

namespace {
PosixFileSystem realFileSystem;
}  // namespace

template <>
constinit FileSystem* Slot<FileSystem>::installed = &realFileSystem;

}  // namespace descfix::system
