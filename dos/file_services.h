// The DOS file layer: files opened, read, written and closed, a failure left pending as DOS's run
// time leaves it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/short_copy.h"
#include "system/file_system.h"
#include "system/path_name.h"

namespace descfix::dos {

// A file as the file services take it: where the system finds it (FileSystem::Name: a path from
// the current directory, or a name in a directory the run opened once), and the path that a
// report of a failure names it by, as the run was given it.
struct Name {
  Name(const char* path) : at(path), shown(path) {}  // NOLINT(google-explicit-constructor)
  Name(int directory, const char* name, const char* shown) : at(directory, name), shown(shown) {}
  system::FileSystem::Name at;
  const char* shown;
};

// An open file; kClosed when it is not open. `name` is the path it was opened or made at, for the
// report of a failure: the caller's, which lives as long as the file is open.
struct File {
  static constexpr int kClosed = -1;
  int handle = kClosed;
  const char* name = "";
};

// A directory opened once, through which the files in it are reached from then on, whatever is
// renamed or swapped above it; closed with it. Until it is opened, names are paths.
struct Directory {
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory();

  // The file at `path`, a path in this directory (NameIn).
  Name Holding(const system::PathName& path) const;

  int handle = system::FileSystem::kWorkingDirectory;
};

// The file at `path`, by its name alone in the directory open as `directory`, or by the path
// itself with FileSystem::kWorkingDirectory; reports name it by the path.
Name NameIn(int directory, const system::PathName& path);

// Opens the directory at the path, by the rule for links of FileSystem::Open; false where it
// cannot be, for the caller to refuse what it holds with LastFailure. It records nothing.
bool OpenDirectory(Directory& directory, Name path);

// Each service does nothing while an I/O error is pending; a failure records its code as the
// pending I/O error (see io_error.h) and is never returned to the caller directly.
void OpenFile(File& file, Name path, system::FileSystem::Access access,
              system::FileSystem::Links links = system::FileSystem::Links::kFollow);
enum class Found { kYes, kGone, kHeldByAnotherProgram };
// OpenFile of a file that others may rename meanwhile: kGone, and nothing recorded, when the name
// leads to no file now, or only through a symbolic link that was not to be followed;
// kHeldByAnotherProgram when another program keeps it from being opened, a failure recorded as
// any other, for a caller that need not tell it apart.
Found OpenNamedFile(File& file, Name path, system::FileSystem::Access access,
                    system::FileSystem::Links links);
// A second handle to the open file, at its start: the same file, whatever its name leads to now.
void ReopenFile(File& copy, const File& file, system::FileSystem::Access access);
void CreateFile(File& file, Name path, const system::FileSystem::Creation& creation);

// One read of up to `size` bytes; 0 at the end of the file.
std::size_t ReadBlock(File& file, void* buffer, std::size_t size);

// Takes fewer bytes than offered only when the file cannot grow: that is a short count, not an
// error, and it is the caller's to judge.
std::size_t WriteBlock(File& file, const void* buffer, std::size_t size);

void CloseFile(File& file);

// The next read or write starts `offset` bytes into the file.
void SeekFile(File& file, std::uint64_t offset);

enum class Synced { kYes, kOutOfSpace, kFailed };

enum class Copied {
  // To the end of the source.
  kWhole,
  // The system has no copy of its own for the two files, or none for the rest of them.
  kNotAvailable,
  // The destination could not take all of it, or a failure was recorded.
  kShort,
};

class BlockFile;

enum class Made { kYes, kNameTaken };

enum class Locked {
  kYes,
  kByAnother,
  // Another program holds the file so that the run may not have it as its own
  // (IsHeldByAnotherProgram).
  kByAnotherProgram,
  // The name leads to no file now, or only through a symbolic link that was not to be followed.
  kGone,
};

// Whether another run, or another program, holds what the lock was asked for.
inline bool IsHeld(Locked locked) {
  return locked == Locked::kByAnother || locked == Locked::kByAnotherProgram;
}

// A file read or written a block at a time, whose transfers to the operating system are
// gathered into large ones: the blocks a caller moves may be small without costing a system
// call each. A text file reads its lines from the buffer, and writes them into it, in place.
class BlockFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // The open file under the buffer, for a second handle to it (ReopenFile).
  const File& Underlying() const { return file_; }

  // The bytes written through the file since it was opened or created that the file system took.
  std::uint64_t HandedOver() const { return handedOver_; }

  // The bytes read ahead and not yet consumed.
  ChunkedChars Unread() const { return ChunkedChars::In(buffer_, next_, end_ - next_); }
  void Consume(std::size_t count) { next_ += count; }

  // For a file written: how many bytes more its buffer takes before it must be written.
  std::size_t Room() const { return kBufferSize - end_; }

  // Puts the bytes into the buffer with `Copy`, to be written; false, and nothing put, when
  // they do not fit.
  template <void (*Copy)(char*, const char*, std::size_t)>
  bool Buffer(const char* bytes, std::size_t count) {
    if (count > kBufferSize - end_) {
      return false;
    }
    Copy(buffer_.data() + end_, bytes, count);
    end_ += count;
    return true;
  }

 private:
  friend void ReopenBlockFile(BlockFile& file, const File& open, system::FileSystem::Access access);
  friend void CreateBlockFile(BlockFile& file, Name path,
                              const system::FileSystem::Creation& creation);
  friend Made CreateNewBlockFile(BlockFile& file, Name path,
                                 const system::FileSystem::Creation& creation);
  friend Locked RewriteBlockFile(BlockFile& file, const File& open);
  friend bool RefillBlocks(BlockFile& file);
  friend std::size_t ReadBlock(BlockFile& file, void* buffer, std::size_t size);
  friend std::size_t WriteBlock(BlockFile& file, const void* buffer, std::size_t size);
  friend bool FlushBlocks(BlockFile& file);
  friend Copied CopyWithinTheSystem(BlockFile& from, BlockFile& to);
  friend void CloseBlockFile(BlockFile& file);
  friend void SeekBlockFile(BlockFile& file, std::uint64_t offset);
  friend void LeaveAsItStands(BlockFile& file);
  friend bool ExtendBlockFile(BlockFile& file, std::uint64_t size);
  friend bool MoveBlocksDown(BlockFile& file, std::uint64_t from, std::uint64_t to);
  friend void DeleteBlockFile(BlockFile& file, Name path);
  friend bool NameCopy(BlockFile& file, Name from, Name to);
  friend bool KeepOutWriters(BlockFile& file);
  friend bool WritersKeptOut(BlockFile& file);
  friend Synced SyncContents(BlockFile& file);
  friend void PutOnDisk(BlockFile& file, Name path);

  void Empty() {
    next_ = end_ = 0;
    full_ = false;
  }

  File file_;
  // kBufferSize bytes of the file, and room behind them so that a text file's lines can be
  // copied in and out of the buffer in whole chunks (short_copy.h).
  std::array<char, kBufferSize + kChunkedRun> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  // A transfer came up short: the file takes no more.
  bool full_ = false;
  std::uint64_t handedOver_ = 0;
};

// A block file on a second handle to the open file, from its start (ReopenFile).
void ReopenBlockFile(BlockFile& file, const File& open, system::FileSystem::Access access);
void CreateBlockFile(BlockFile& file, Name path, const system::FileSystem::Creation& creation);
// CreateFile and CreateBlockFile of a new file (kCopyOf or kPrivate), whose name must be free: a
// name that is taken is kNameTaken, and nothing is recorded for it.
Made CreateNewFile(File& file, Name path, const system::FileSystem::Creation& creation);
Made CreateNewBlockFile(BlockFile& file, Name path, const system::FileSystem::Creation& creation);

// The open file, a file that others use, rewritten where it stands from its start, through a
// handle of its own (FileSystem::RewriteInPlace): where the system keeps other writers out while
// it is rewritten, one that holds it open for writing already is not waited for, and nothing is
// recorded for it.
Locked RewriteBlockFile(BlockFile& file, const File& open);

// Reads the next buffer of the file once every byte of the last has been consumed; true when it
// did.
bool RefillBlocks(BlockFile& file);

// Up to `size` bytes; 0 at the end of the file.
std::size_t ReadBlock(BlockFile& file, void* buffer, std::size_t size);

// Takes the whole block, or nothing once the file system has stopped taking bytes because the
// file cannot grow; a failure is recorded like any other.
std::size_t WriteBlock(BlockFile& file, const void* buffer, std::size_t size);

// Hands everything written so far to the file system; false when it did not all fit.
bool FlushBlocks(BlockFile& file);

// Copies what `from` holds, from where it stands to its end, to where `to` stands, through the
// file system's own copy (FileSystem::CopyRange): the bytes do not pass through the buffers, and a
// volume that can share blocks between files shares them. What `from` read ahead, and what `to`
// gathered, go first, so that the system's copy starts where both files really stand. Where the
// system has no copy of its own, or none for the rest, both files stand behind what it did copy
// (kNotAvailable), for the copy to go on through the buffer. A full disk is kShort, and nothing is
// recorded for it; `to` then takes no more.
Copied CopyWithinTheSystem(BlockFile& from, BlockFile& to);
void CloseBlockFile(BlockFile& file);

// The next read or write starts `offset` bytes into the file; call it once everything written
// has been flushed.
void SeekBlockFile(BlockFile& file, std::uint64_t offset);

// Reads the whole of the open file, from its start and through a handle of its own, a buffer at
// a time, each handed to `take` as it lies in the buffer; a failure is recorded like any other.
template <typename Take>
void ReadEveryBuffer(const File& file, Take take) {
  BlockFile reader;
  ReopenBlockFile(reader, file, system::FileSystem::Access::kRead);
  while (RefillBlocks(reader)) {
    const std::string_view bytes = reader.Unread().View();
    if (bytes.empty()) {
      break;
    }
    take(bytes);
    reader.Consume(bytes.size());
  }
  CloseBlockFile(reader);
}

// For a file rewritten in place whose rewrite failed: drops what it gathered and did not hand
// over, and moves it to its end, so that its close cuts nothing and it is left as it stands.
// Call it with no error pending; it records nothing.
void LeaveAsItStands(BlockFile& file);

// Moves the bytes of the file from `from` to its end down to begin at `to`, which lies before
// `from`, through the buffer; the file then stands behind them. Call it once everything written
// has been flushed. False when they did not all fit, or a failure was recorded.
bool MoveBlocksDown(BlockFile& file, std::uint64_t from, std::uint64_t to);

// Makes the file at least `size` bytes long, keeping what it holds; false, and nothing recorded,
// when there is no room for it.
bool ExtendBlockFile(BlockFile& file, std::uint64_t size);

// Removes the file's entry at `path`, through the open file, which stays open to be closed.
void DeleteFile(File& file, Name path);
void DeleteBlockFile(BlockFile& file, Name path);

// Removes the file's entry at `path` through the open file at the end of the run, also while an
// I/O error is pending; it records nothing.
void DiscardFile(const File& file, Name path);

// Keeps other writers out of the file, rewritten in place, where the system lets it; true when it
// does. Nothing is recorded, and nothing lost where it does not.
bool KeepOutWriters(BlockFile& file);

// False when writers were kept out of the file and one may since have come in.
bool WritersKeptOut(BlockFile& file);

// Gives the copy in the making at `from` (FileSystem::Creation::Kind::kCopyOf) the name `to`,
// which the file is known by from then on; false when that is refused or fails. It records
// nothing.
bool NameCopy(BlockFile& file, Name from, Name to);

// Syncs the file as written so far through `file`, so that a power cut cannot take it.
// Call it once everything written has been flushed. It records nothing: a failure is the
// caller's result.
Synced SyncContents(BlockFile& file);

// Syncs the directory entry at `path` as it now stands: made, renamed or removed.
// It records nothing.
Synced SyncEntry(Name path);

// SyncContents, then SyncEntry.
Synced SyncToDisk(BlockFile& file, Name path);

// As SyncToDisk and SyncEntry, but a failure is recorded like any other.
void PutOnDisk(BlockFile& file, Name path);
void PutEntryOnDisk(Name path);

// The entry at the path, or with kFollow the file a symbolic link there leads to; false when
// there is none. It records nothing.
bool InspectEntry(Name path, system::FileSystem::Links links, system::FileSystem::Status& status);

// The open file, whatever its names are now; a failure is recorded like any other.
void InspectOpenFile(const File& file, system::FileSystem::Status& status);

// InspectOpenFile that records nothing: false when the file could not be looked at.
bool LookAtOpenFile(const File& file, system::FileSystem::Status& status);

// Gives the open file the modification time `modified` (Status's nanoseconds since the epoch).
// It records nothing: a file whose time the file system does not take is whole all the same,
// with the time of its last write.
void KeepModified(const File& file, std::int64_t modified);

// True when the path, followed as `links` says, still leads to the open file. It records
// nothing: a failed look-up means it does not.
bool StillNamed(Name path, system::FileSystem::Links links, const File& file);

// Takes an exclusive lock on the file or directory at the path, held through `lock` until it is
// closed or the process ends; one that another run holds is not waited for (a file that another
// program holds, on Windows, for a moment). A file's lock is its one open file (FileSystem::Lock).
// Any failure but kByAnother, kByAnotherProgram and kGone is recorded.
Locked TakeLock(File& lock, Name path,
                system::FileSystem::Links links = system::FileSystem::Links::kFollow);

// Takes an exclusive lock on the open file itself (FileSystem::LockOpen): kByAnother where another
// run holds it. It records nothing: a file system that takes no such lock keeps none.
Locked LockOpenFile(const File& file);

// True when the process may make a file in the directory at the path, as far as the system tells
// without making one. It records nothing.
bool MayCreateIn(Name directory);

// True when the path names a directory entry of any kind, a dangling link included. It records
// nothing: a failed look-up simply means there is no such entry.
bool EntryExists(Name path);

// True when the path leads to a regular file, itself or through symbolic links that the process
// may follow (file_system.h).
bool LeadsToRegularFile(Name path);

// True when the path leads on through a symbolic link that the process may not follow: one that
// another account owns, or that sits in a directory another account may write. It records
// nothing.
bool ReachedThroughALinkOfAnother(Name path);

// The directory that holds the entry at the path, or with kFollow the one that holds the file a
// symbolic link there leads to; false when it cannot be looked at. It records nothing.
bool InspectHolder(Name path, system::FileSystem::Links links, system::FileSystem::Status& status);

// True when the open file, `size` bytes long, has a hole before its end, a stretch that reads as
// zeros and holds no blocks; false where it has none, or where that cannot be told. It records
// nothing, and reads nothing of the file.
bool HasAHole(const File& file, std::uint64_t size);

// The room on the disk that holds the directory at the path; false when it cannot be told. It
// records nothing.
bool RoomOn(Name directory, system::FileSystem::Room& room);

// True when both paths name one entry: one file once they exist, or, when neither does yet, the
// same name in one directory. With `namesFold`, for a volume that folds case, names in one
// directory that differ only in case are one entry, whether they exist or not.
bool SameEntry(const char* first, const char* second, bool namesFold = false);

// Whether the volume that holds the existing entry at the path takes a name in either case for
// one (FAT).
bool NamesFoldCase(Name path);

// True when both paths lead to one file: the same text, a hard link, a symbolic link or another
// spelling of the same path.
bool SameFile(const char* first, const char* second);

}  // namespace descfix::dos
