// The file system interface: the raw file services the system runs on, which a test can replace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/replaceable.h"

namespace descfix::system {

// The raw file services the system runs on. Every operation reports the operating system's error
// number (0 for success) and never records anything; the file services above it turn those
// numbers into the pending I/O error. Tests replace the whole interface, or wrap the real one, to
// make one chosen call fail.
class FileSystem {
 public:
  enum class Access { kRead, kReadWrite };
  enum class Links { kFollow, kRefuse };
  enum class Kind { kRegular, kDirectory, kSymbolicLink, kOther };

  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The upper half of a 128-bit file id, as Windows' ReFS gives; 0 elsewhere.
    std::uint64_t inodeHigh = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };

  struct Status {
    Identity identity;
    Kind kind = Kind::kOther;
    std::uint64_t size = 0;
    // Nanoseconds since the epoch.
    std::int64_t modified = 0;
    // When its contents, names or permissions last changed, in nanoseconds since the epoch, as
    // no one can set it; 0 where the system does not tell.
    std::int64_t changed = 0;
    // Who may read and write it, as the nine permission bits.
    std::uint32_t permissions = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    // The number of names it has.
    std::uint64_t names = 0;
    // Whether the process's own account owns it.
    bool ofThisAccount = false;
  };

  // What a created file is to be; what stands at its name otherwise is refused as access denied
  // and left as it is.
  struct Creation {
    enum class Kind {
      // A new regular file, made at a name that must be free (kExists otherwise), readable and
      // writable by its owner alone until it gets the permission bits of `like` and, where the
      // process may give them, its owner and group. It is a copy in the making: Rename gives it
      // its true name once it is whole, and one that has not been given it when the process ends
      // is removed.
      kCopyOf,
      // A new file at a name that must be free (kExists otherwise), readable and writable by its
      // owner alone; what is written to it can be read back through the handle.
      kPrivate,
      // As kPrivate, at a name where what stands is removed first: a file, or a symbolic link,
      // which is never followed. A directory there is refused and left. On Windows, where wine
      // cannot tell a link from the file it leads to, what stands there is refused and left too.
      kReplacing,
    };
    Kind kind = Kind::kPrivate;
    Status like;
    // For kCopyOf: the open file whose access list (the entries beyond the permission bits) the
    // copy takes, as `cp -p` copies it, so that no account reads the copy that may not read the
    // file; -1 for none. A kCopyOf or kPrivate file takes no entry from its directory's default
    // access list either: it has the access it is made with, and no other.
    int accessListOf = -1;
  };

  // The room on a disk: what an account without privilege may still take of it, in bytes, and
  // the disk, as the identities of the files on it give it.
  struct Room {
    std::uint64_t available = 0;
    std::uint64_t device = 0;
  };
  // What a call that takes a path acts on: `path` followed from `directory`, a directory opened
  // once with OpenDirectory, so that whatever is renamed or swapped above it meanwhile, the call
  // finds its names where the directory was first found; or, with kWorkingDirectory, from the
  // current directory, or from the root for an absolute path.
  static constexpr int kWorkingDirectory = -100;
  struct Name {
    // A path as the process was given it, followed from the current directory.
    Name(const char* path) : path(path) {}  // NOLINT(google-explicit-constructor)
    Name(int directory, const char* path) : directory(directory), path(path) {}
    int directory = kWorkingDirectory;
    const char* path;
  };

  // A path is followed part by part from the current directory, or from the root: a symbolic link
  // at any part, or at the last one where that is followed, is followed only when root or the
  // process's own account owns it and the directory that holds it may be written by no other
  // account, or is sticky and owned by the link's owner. Any other link is refused as a link of
  // another account (error_number::kLinkOfAnother), whatever the system's own rule for links is:
  // an account that may write a directory on the way must not lead the process to a file it
  // could not reach itself. What a part is cannot change between the judgement and the step.
  //
  // Only a regular file opens: what stands at the name is looked at first through a handle that
  // cannot act on it, and anything else (a FIFO, a device) is never opened to read or write,
  // where the open alone could act. Nothing that can block is waited for. A file that grants write
  // permission to no one is read-only, whoever asks: opening it for reading and writing, or
  // creating over it, is refused as access denied. With kRefuse a symbolic link at the path's
  // last part is refused as too many links, not followed.
  virtual int Open(Name path, Access access, Links links, int& handle) = 0;
  // The directory the path leads to, by the rule for links above, its last part's link
  // included, opened as a handle that finds names in it for the calls that take a Name; it can
  // only be inspected and closed otherwise. While it is open the names found through it are in
  // the directory that was opened, whatever is renamed above it (on Windows, which follows names
  // by their paths, nothing renames it or a directory above it while it is open).
  virtual int OpenDirectory(Name path, int& directory) = 0;
  // A second handle to the file open through `handle`, the same open file and never the name
  // again: a file can then be read from its start, or rewritten, through the one open file that
  // was checked. Writing it asks for a handle opened for writing; anything else is refused as
  // access denied.
  virtual int Duplicate(int handle, Access access, int& copy) = 0;
  // A handle through which the file open through `handle`, a file others use, is rewritten where
  // it stands, from its start: it is cut at the end of what was written when it is first synced,
  // or closed, or when the process ends. Where the system keeps other writers out while it is
  // rewritten, one that holds it open for writing already is not waited for: the error of a lock
  // that another holds then.
  virtual int RewriteInPlace(int handle, int& rewritten) = 0;
  // Makes a new file at the name, as `creation` says: the file holds what is written to the
  // handle, and can be read back through it.
  virtual int Create(Name path, const Creation& creation, int& handle) = 0;
  // `delivered` is 0 at the end of the file. A single call may deliver or take fewer bytes than
  // asked for.
  virtual int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) = 0;
  virtual int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) = 0;
  // Copies up to `count` bytes from where `from` stands to where `to` stands within the system,
  // the bytes never passing through the process, and moves both on by the bytes it copied;
  // `copied` is 0 at the end of `from`. A volume that can share blocks between files shares them
  // rather than writing them again, and a later write to either file stays that file's own. Where
  // the system has no such copy for the two files it copies nothing and reports kNotAvailable, or
  // the error its own call gives for that (files on two volumes, a driver without such a copy),
  // and the bytes are to go through the process.
  virtual int CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) = 0;
  // The next read or write through the handle starts `offset` bytes into the file.
  virtual int Seek(int handle, std::uint64_t offset) = 0;
  // Makes the file at least `size` bytes long; what it holds stays. Where the file system makes a
  // file longer only by writing to it, the file is left for the writes to make longer.
  virtual int Extend(int handle, std::uint64_t size) = 0;
  // Returns once the file is on the disk as it has been written through the handle, holding
  // nothing of what it held before, so that it would survive a power cut as it now stands.
  virtual int Sync(int handle) = 0;
  // Returns once the directory that holds the entry at `path` is on the disk as it now stands, so
  // that an entry made there would survive a power cut.
  virtual int SyncDirectory(Name path) = 0;
  // Gives the file open through the handle the modification time `modified`, in nanoseconds
  // since the epoch (as Status has it), to the precision its file system keeps.
  virtual int SetModified(int handle, std::int64_t modified) = 0;
  virtual int Close(int handle) = 0;
  // Removes the entry at `path`, which names the file open through `handle`: a file that another
  // put at the name meanwhile is left.
  virtual int Remove(Name path, int handle) = 0;
  // Gives the file open through `handle`, a kCopyOf file at `from`, the name `to` in the same
  // directory, in one step: `to` names the whole old file or the whole new one, never neither.
  // What it replaces must be a regular file with that one name that may be written; anything
  // else there is refused as access denied and left, and so is a name that another has taken
  // away from the file by the time it returns.
  virtual int Rename(int handle, Name from, Name to) = 0;
  // Keeps every other process from writing the file open through the handle, a file rewritten in
  // place, for as long as the system lets it, where the system lets it at all: others then wait
  // until the handle is closed. Where another process holds the file open, which the system
  // allows no lease on, it tries again for up to two seconds. Its failure is no harm but that
  // writers may come in: WritersKeptOut is 0 then.
  virtual int KeepOutWriters(int handle) = 0;
  // 0 unless writers were kept out of the file and one may since have come in: the error of a
  // lock that another holds then.
  virtual int WritersKeptOut(int handle) = 0;
  // The entry at the path itself, or with kFollow the file a symbolic link leads to.
  virtual int Inspect(Name path, Links links, Status& status) = 0;
  // The file open through the handle, whatever its names are now.
  virtual int InspectOpen(int handle, Status& status) = 0;
  // The directory that holds the entry at the path, or with kFollow the one that holds the file a
  // symbolic link there leads to.
  virtual int InspectHolder(Name path, Links links, Status& status) = 0;
  // Where the file open through the handle has its first hole, a stretch that holds no blocks on
  // the disk and reads as zeros: its size where it has none, or where the system cannot tell.
  virtual int FindHole(int handle, std::uint64_t& offset) = 0;
  // The room on the disk that holds the directory at the path.
  virtual int RoomOn(Name directory, Room& room) = 0;
  // 0 when the process may make a file in the directory at the path, as far as the system tells
  // without making one: the error of a directory it may not write, or on a read-only file
  // system, otherwise.
  virtual int MayCreateIn(Name directory) = 0;
  // Whether the directory that holds the existing entry at `path` finds it by its name with the
  // letters in another case as well, one entry under both names, as a FAT volume does; false
  // where that cannot be told.
  virtual bool FoldsCase(Name path) = 0;
  // The process is about to end: every file still open is left as Create promises.
  virtual void PrepareForExit() = 0;
  // Takes an exclusive lock on the file or directory at the path, which the process holds until
  // it closes the handle or ends; the error of a lock that another holds at once when another
  // holds one. The lock binds only those that ask for it, and is the account's own: only a
  // process of the same account (on Windows, any that asks) can hold it, so that an account that
  // may only read the file, or the directory, never keeps the process out. The handle is the file's
  // one open file: opened for reading and writing where the process may write it, else for reading,
  // and with kRefuse never through a symbolic link at the path's last part (refused as too many
  // links). Anything but a regular file or a directory is not opened to read or write, as with
  // Open: its handle can only be inspected, and it holds no lock.
  virtual int Lock(Name path, Links links, int& handle) = 0;
  // Takes an exclusive lock on the file open through the handle, a file of the process's own
  // that no other account may open (a journal), so that any run that can open it tells one at
  // work from one that ended; held until the handle is closed or the process ends. The error of a
  // lock that another holds at once when another holds it.
  virtual int LockOpen(int handle) = 0;

 protected:
  // Never destroyed through the interface: each instance is a static object or a test's own.
  ~FileSystem() = default;
};

template <>
FileSystem* Slot<FileSystem>::installed;

}  // namespace descfix::system
