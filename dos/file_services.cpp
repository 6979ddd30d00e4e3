// The file services on the installed file system, each failure recorded as the pending I/O error.
#include "dos/file_services.h"

#include <algorithm>
#include <cstring>

#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "system/path_name.h"
#include "system/safe_point.h"

namespace descfix::dos {
namespace {

using system::FileSystem;
using system::Installed;

// Every file service is a safe point; then it goes ahead only when no error is pending.
bool Ready() {
  // The safe point is passed even while an error is pending, since the check comes after it. A
  // pending error is not cleared here: services that ask Ready() do nothing until a caller takes
  // it.
  system::AtSafePoint();
  return PendingIoError() == 0;
}

void Record(int error, IoAction action, const char* file) {
  if (error != 0) {
    RecordIoError(IoCodeFor(error, action), error, file);
  }
}

void Record(int error, IoAction action, const Name& file) {
  Record(error, action, file.shown);
}

// A failure that is the caller's result rather than a recorded error.
bool Succeeded(int error) {
  // The noted error is what LastFailure() gives. Success notes nothing and leaves an earlier
  // failure standing, so LastFailure() has a meaning only straight after a false result.
  if (error != 0) {
    NoteFailure(error);
  }
  return error == 0;
}

// The directory is held here, but `name` is only a view, so the path it was cut from must outlive
// this.
struct EntryName {
  system::PathName directory;
  std::string_view name;
};

EntryName NameInDirectory(const char* path) {
  return {system::DirectoryOf(path), system::NameOf(path)};
}

}  // namespace

// Closes whatever error is pending, as it does not ask Ready(), and drops the result. The working
// directory stands for no handle of its own.
Directory::~Directory() {
  if (handle != FileSystem::kWorkingDirectory) {
    Installed<FileSystem>().Close(handle);
  }
}

Name NameIn(int directory, const system::PathName& path) {
  const std::string_view name = system::NameOf(path.View());
  // The name is the tail of the path, found by length: in "lists/A.TXT", 11 characters with a name
  // of 5, it starts at offset 6. Being the tail, it ends with the path's own terminator. The whole
  // path is still the one shown in messages.
  return directory == FileSystem::kWorkingDirectory
             ? Name(path.CString())
             : Name(directory, path.CString() + (path.View().size() - name.size()), path.CString());
}

Name Directory::Holding(const system::PathName& path) const {
  return NameIn(handle, path);
}

bool OpenDirectory(Directory& directory, Name path) {
  return Succeeded(Installed<FileSystem>().OpenDirectory(path.at, directory.handle));
}

void OpenFile(File& file, Name path, FileSystem::Access access, FileSystem::Links links) {
  if (!Ready()) {
    return;
  }
  // Set before the attempt, because later calls on this file have only `file.name` to report their
  // errors with.
  file.name = path.shown;
  Record(Installed<FileSystem>().Open(path.at, access, links, file.handle), IoAction::kOther, path);
}

namespace {

// A link of another account's on the way is a change since the first look, which judged it.
bool IsGone(int error) {
  return error == system::error_number::kNotFound || error == system::error_number::kLinkRefused ||
         error == system::error_number::kLinkOfAnother;
}

}  // namespace

// kYes does not prove that the file is open: it also comes back with an error pending, whether
// from before or from this attempt. kHeldByAnotherProgram leaves its error pending too, while
// kGone is only noted. A caller therefore asks for the pending error after this, as
// RemoveCopiesInTheMaking does.
Found OpenNamedFile(File& file, Name path, FileSystem::Access access, FileSystem::Links links) {
  if (!Ready()) {
    return Found::kYes;
  }
  file.name = path.shown;
  const int error = Installed<FileSystem>().Open(path.at, access, links, file.handle);
  if (IsGone(error)) {
    NoteFailure(error);
    return Found::kGone;
  }
  Record(error, IoAction::kOther, path);
  return IsHeldByAnotherProgram(error) ? Found::kHeldByAnotherProgram : Found::kYes;
}

void ReopenFile(File& copy, const File& file, FileSystem::Access access) {
  if (!Ready()) {
    return;
  }
  FileSystem& files = Installed<FileSystem>();
  copy.name = file.name;
  // Made from the open handle and not from the name, so it is the same file whatever stands at
  // that name by now.
  Record(files.Duplicate(file.handle, access, copy.handle), IoAction::kOther, file.name);
  // Asked again so that a failed duplication, now pending, keeps the seek off a handle that was
  // never made.
  if (Ready()) {
    Record(files.Seek(copy.handle, 0), IoAction::kOther, file.name);
  }
}

void CreateFile(File& file, Name path, const FileSystem::Creation& creation) {
  if (!Ready()) {
    return;
  }
  file.name = path.shown;
  Record(Installed<FileSystem>().Create(path.at, creation, file.handle), IoAction::kOther, path);
}

// A result of 0 means the end of the file or an error; only the pending error tells the two apart.
std::size_t ReadBlock(File& file, void* buffer, std::size_t size) {
  if (!Ready()) {
    return 0;
  }
  std::size_t delivered = 0;
  Record(Installed<FileSystem>().Read(file.handle, buffer, size, delivered), IoAction::kRead,
         file.name);
  return delivered;
}

// Goes on after a partial write: of 10 bytes with 6 taken, the next round offers the 4 from offset
// 6. A short total with no error pending means that the disk is full.
std::size_t WriteBlock(File& file, const void* buffer, std::size_t size) {
  std::size_t total = 0;
  while (Ready() && total < size) {
    std::size_t taken = 0;
    const int error = Installed<FileSystem>().Write(
        file.handle, static_cast<const char*>(buffer) + total, size - total, taken);
    // Lack of space is noted, not recorded, and is left to the caller to judge by the count. A
    // write that takes nothing without an error counts as the same, or the loop would never end.
    if (IsOutOfSpace(error) || (error == 0 && taken == 0)) {
      NoteFailure(error != 0 ? error : system::error_number::kNoSpace);
      break;
    }
    Record(error, IoAction::kWrite, file.name);
    total += taken;
  }
  return total;
}

// With an error pending the file stays open and keeps its handle, so a caller that must close it
// takes the error first.
void CloseFile(File& file) {
  if (!Ready()) {
    return;
  }
  Record(Installed<FileSystem>().Close(file.handle), IoAction::kOther, file.name);
  // Marked closed even when the close failed, so that a check such as the one in
  // ReleaseTheRunsLocks does not close it twice.
  file.handle = File::kClosed;
}

void ReopenBlockFile(BlockFile& file, const File& open, FileSystem::Access access) {
  ReopenFile(file.file_, open, access);
  file.Empty();
  file.handedOver_ = 0;
}

void CreateBlockFile(BlockFile& file, Name path, const FileSystem::Creation& creation) {
  CreateFile(file.file_, path, creation);
  file.Empty();
  file.handedOver_ = 0;
}

// A taken name is neither recorded nor noted, only returned. Any other failure gives kYes with the
// error pending, which is why BeginJournal looks at both.
Made CreateNewFile(File& file, Name path, const FileSystem::Creation& creation) {
  if (!Ready()) {
    return Made::kYes;
  }
  file.name = path.shown;
  const int error = Installed<FileSystem>().Create(path.at, creation, file.handle);
  if (error == system::error_number::kExists) {
    return Made::kNameTaken;
  }
  Record(error, IoAction::kOther, path);
  return Made::kYes;
}

Made CreateNewBlockFile(BlockFile& file, Name path, const FileSystem::Creation& creation) {
  file.Empty();
  file.handedOver_ = 0;
  return CreateNewFile(file.file_, path, creation);
}

// kByAnother is the only failure told by the result; after kYes the pending error still has to be
// asked for.
Locked RewriteBlockFile(BlockFile& file, const File& open) {
  file.Empty();
  file.handedOver_ = 0;
  if (!Ready()) {
    return Locked::kYes;
  }
  file.file_.name = open.name;
  const int error = Installed<FileSystem>().RewriteInPlace(open.handle, file.file_.handle);
  if (IsHeldByAnother(error)) {
    return Locked::kByAnother;
  }
  Record(error, IoAction::kOther, open.name);
  return Locked::kYes;
}

// Reads only once the buffer is used up, so that no unread byte is overwritten. True means that a
// read was tried, not that it brought anything: at the end of the file the buffer is left empty.
bool RefillBlocks(BlockFile& file) {
  if (file.next_ != file.end_) {
    return false;
  }
  file.next_ = 0;
  file.end_ = ReadBlock(file.file_, file.buffer_.data(), BlockFile::kBufferSize);
  return true;
}

std::size_t ReadBlock(BlockFile& file, void* buffer, std::size_t size) {
  RefillBlocks(file);
  // Delivers from one buffer only: with 100 bytes left in it and 512 asked for, 100 come back and
  // the next call refills. A short count is therefore not the end of the file.
  const std::size_t delivered = std::min(size, file.end_ - file.next_);
  std::memcpy(buffer, file.buffer_.data() + file.next_, delivered);
  file.next_ += delivered;
  return delivered;
}

// Takes all of `size` or returns 0. Taken bytes may still be only in the buffer, so lack of space
// can show as late as FlushBlocks, which has to follow the last write.
std::size_t WriteBlock(BlockFile& file, const void* buffer, std::size_t size) {
  if (file.full_) {
    return 0;
  }
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t taken = 0;
  while (taken < size) {
    // A full buffer is written out only when more bytes arrive for it.
    if (file.end_ == BlockFile::kBufferSize && !FlushBlocks(file)) {
      return 0;
    }
    const std::size_t chunk = std::min(size - taken, BlockFile::kBufferSize - file.end_);
    std::memcpy(file.buffer_.data() + file.end_, bytes + taken, chunk);
    file.end_ += chunk;
    taken += chunk;
  }
  return taken;
}

// After a short write the rest is dropped and `full_` turns later writes away, so nothing lands
// after a gap. With 600 bytes gathered and 500 taken, `handedOver_` grows by 500 and the last 100
// are given up.
bool FlushBlocks(BlockFile& file) {
  if (!file.full_ && file.end_ != 0) {
    const std::size_t taken = WriteBlock(file.file_, file.buffer_.data(), file.end_);
    file.handedOver_ += taken;
    file.full_ = taken != file.end_;
    file.end_ = 0;
  }
  return !file.full_ && PendingIoError() == 0;
}

namespace {

// As much as one call may ask for: the system copies less in one call where it must.
constexpr std::uint64_t kCopyRangeStep = std::uint64_t{1} << 30;

// The bytes `from` read ahead and has not handed on, written to `to` with what `to` gathered.
bool HandOnReadAhead(BlockFile& from, BlockFile& to) {
  // CopyRange works from where the two handles stand: past what `from` has read ahead, and before
  // what `to` still holds in its buffer. Both have to be written first, or those bytes would be
  // missing or out of order.
  const ChunkedChars ahead = from.Unread();
  if (WriteBlock(to, ahead.Data(), ahead.Size()) != ahead.Size()) {
    return false;
  }
  from.Consume(ahead.Size());
  return FlushBlocks(to);
}

}  // namespace

// kNotAvailable can be answered with an ordinary read and write loop from here on: the buffers are
// empty and both handles stand after what was copied. kShort covers a full disk and a pending
// error alike.
Copied CopyWithinTheSystem(BlockFile& from, BlockFile& to) {
  if (to.full_ || !HandOnReadAhead(from, to)) {
    return Copied::kShort;
  }
  FileSystem& files = Installed<FileSystem>();
  while (Ready()) {
    std::uint64_t copied = 0;
    const int error = files.CopyRange(from.file_.handle, to.file_.handle, kCopyRangeStep, copied);
    if (IsCopyNotAvailable(error)) {
      return Copied::kNotAvailable;
    }
    if (IsOutOfSpace(error)) {
      NoteFailure(error);
      to.full_ = true;
      return Copied::kShort;
    }
    Record(error, IoAction::kWrite, to.file_.name);
    // Nothing copied and no error is the end of the source. A recorded error also copies nothing,
    // but ends the loop through Ready() instead.
    if (error == 0 && copied == 0) {
      return Copied::kWhole;
    }
    to.handedOver_ += copied;
  }
  return Copied::kShort;
}

void CloseBlockFile(BlockFile& file) {
  CloseFile(file.file_);
}

void SeekFile(File& file, std::uint64_t offset) {
  if (Ready()) {
    Record(Installed<FileSystem>().Seek(file.handle, offset), IoAction::kOther, file.name);
  }
}

void SeekBlockFile(BlockFile& file, std::uint64_t offset) {
  // Read-ahead belongs to the old position and is dropped. Gathered bytes go with it, so a writer
  // flushes before it seeks.
  file.Empty();
  SeekFile(file.file_, offset);
}

// Works with an error pending and ignores its own failures. Gathered bytes are dropped, `full_`
// refuses further ones, and the handle goes to the end of what the file already holds.
void LeaveAsItStands(BlockFile& file) {
  file.Empty();
  file.full_ = true;
  FileSystem& files = Installed<FileSystem>();
  FileSystem::Status status;
  if (files.InspectOpen(file.file_.handle, status) == 0) {
    files.Seek(file.file_.handle, status.size);
  }
}

// `to` must lie below `from`: blocks move front to back, so each write covers only bytes already
// read. Moving from 100 to 40 with 50 bytes delivered fills 40 to 89, and the next read starts at
// 150. The file keeps its length, so its old tail is still there afterwards.
bool MoveBlocksDown(BlockFile& file, std::uint64_t from, std::uint64_t to) {
  file.Empty();
  FileSystem& files = Installed<FileSystem>();
  for (;;) {
    if (!Ready()) {
      return false;
    }
    Record(files.Seek(file.file_.handle, from), IoAction::kOther, file.file_.name);
    const std::size_t delivered =
        ReadBlock(file.file_, file.buffer_.data(), BlockFile::kBufferSize);
    // Done before the end is tested, so that after the last block the handle is left just past the
    // moved bytes.
    if (Ready()) {
      Record(files.Seek(file.file_.handle, to), IoAction::kOther, file.file_.name);
    }
    if (delivered == 0 || PendingIoError() != 0) {
      return PendingIoError() == 0;
    }
    if (WriteBlock(file.file_, file.buffer_.data(), delivered) != delivered) {
      return false;
    }
    from += delivered;
    to += delivered;
  }
}

// False with no error pending means lack of space, which is only noted; other failures are
// recorded.
bool ExtendBlockFile(BlockFile& file, std::uint64_t size) {
  if (!Ready()) {
    return false;
  }
  const int error = Installed<FileSystem>().Extend(file.file_.handle, size);
  if (IsOutOfSpace(error)) {
    NoteFailure(error);
    return false;
  }
  Record(error, IoAction::kWrite, file.file_.name);
  return error == 0;
}

// The handle goes along with the name, to tie the removal to the file that was opened. It stays
// open, and CloseFile is still due.
void DeleteFile(File& file, Name path) {
  if (!Ready()) {
    return;
  }
  Record(Installed<FileSystem>().Remove(path.at, file.handle), IoAction::kOther, path);
}

void DeleteBlockFile(BlockFile& file, Name path) {
  DeleteFile(file.file_, path);
}

// For use while an error is pending: it does not ask Ready(), and its own failure is dropped.
void DiscardFile(const File& file, Name path) {
  Installed<FileSystem>().Remove(path.at, file.handle);
}

// A refusal is not even noted, so LastFailure() says nothing about it.
bool KeepOutWriters(BlockFile& file) {
  return Ready() && Installed<FileSystem>().KeepOutWriters(file.file_.handle) == 0;
}

bool WritersKeptOut(BlockFile& file) {
  return Installed<FileSystem>().WritersKeptOut(file.file_.handle) == 0;
}

bool NameCopy(BlockFile& file, Name from, Name to) {
  if (!Ready() || !Succeeded(Installed<FileSystem>().Rename(file.file_.handle, from.at, to.at))) {
    return false;
  }
  // Changed only once the rename is done, so that later errors are reported under the name the
  // file really has.
  file.file_.name = to.shown;
  return true;
}

namespace {

Synced SyncedAs(int error) {
  if (Succeeded(error)) {
    return Synced::kYes;
  }
  return IsOutOfSpace(error) ? Synced::kOutOfSpace : Synced::kFailed;
}

}  // namespace

Synced SyncContents(BlockFile& file) {
  if (!Ready()) {
    return Synced::kFailed;
  }
  return SyncedAs(Installed<FileSystem>().Sync(file.file_.handle));
}

Synced SyncEntry(Name path) {
  if (!Ready()) {
    return Synced::kFailed;
  }
  return SyncedAs(Installed<FileSystem>().SyncDirectory(path.at));
}

// Contents go first, so that the synced entry does not lead to bytes that are not on the disk yet.
// When they fail, the entry is not synced and their result is returned.
Synced SyncToDisk(BlockFile& file, Name path) {
  const Synced contents = SyncContents(file);
  return contents == Synced::kYes ? SyncEntry(path) : contents;
}

void PutOnDisk(BlockFile& file, Name path) {
  if (!Ready()) {
    return;
  }
  Record(Installed<FileSystem>().Sync(file.file_.handle), IoAction::kWrite, path);
  // Asks Ready() itself, so a failed sync of the contents, now pending, keeps the entry from being
  // synced.
  PutEntryOnDisk(path);
}

void PutEntryOnDisk(Name path) {
  if (!Ready()) {
    return;
  }
  Record(Installed<FileSystem>().SyncDirectory(path.at), IoAction::kWrite, path);
}

// kYes also comes back when an error is pending or the lock failed in some other way, so callers
// follow it with StopOnIoError. The other results leave nothing pending.
Locked TakeLock(File& lock, Name path, FileSystem::Links links) {
  if (!Ready()) {
    return Locked::kYes;
  }
  lock.name = path.shown;
  const int error = Installed<FileSystem>().Lock(path.at, links, lock.handle);
  if (IsHeldByAnotherProgram(error)) {
    NoteFailure(error);
    return Locked::kByAnotherProgram;
  }
  if (IsHeldByAnother(error)) {
    return Locked::kByAnother;
  }
  if (IsGone(error)) {
    NoteFailure(error);
    return Locked::kGone;
  }
  Record(error, IoAction::kOther, path);
  return Locked::kYes;
}

Locked LockOpenFile(const File& file) {
  return IsHeldByAnother(Installed<FileSystem>().LockOpen(file.handle)) ? Locked::kByAnother
                                                                        : Locked::kYes;
}

// Does not ask Ready(), so it answers with an error pending as well. False means that the look
// failed for whatever reason, not only that nothing is there.
bool InspectEntry(Name path, FileSystem::Links links, FileSystem::Status& status) {
  return Succeeded(Installed<FileSystem>().Inspect(path.at, links, status));
}

void InspectOpenFile(const File& file, FileSystem::Status& status) {
  if (!Ready()) {
    return;
  }
  Record(Installed<FileSystem>().InspectOpen(file.handle, status), IoAction::kOther, file.name);
}

bool LookAtOpenFile(const File& file, FileSystem::Status& status) {
  return Succeeded(Installed<FileSystem>().InspectOpen(file.handle, status));
}

void KeepModified(const File& file, std::int64_t modified) {
  Installed<FileSystem>().SetModified(file.handle, modified);
}

// Compares identities, so a different file put at the same name gives false, as does a failed look
// at either.
bool StillNamed(Name path, FileSystem::Links links, const File& file) {
  FileSystem::Status named;
  FileSystem::Status open;
  return InspectEntry(path, links, named) && LookAtOpenFile(file, open) &&
         named.identity == open.identity;
}

bool MayCreateIn(Name directory) {
  return Succeeded(Installed<FileSystem>().MayCreateIn(directory.at));
}

bool EntryExists(Name path) {
  FileSystem::Status status;
  return InspectEntry(path, FileSystem::Links::kRefuse, status);
}

bool LeadsToRegularFile(Name path) {
  FileSystem::Status target;
  return InspectEntry(path, FileSystem::Links::kFollow, target) &&
         target.kind == FileSystem::Kind::kRegular;
}

bool ReachedThroughALinkOfAnother(Name path) {
  FileSystem::Status target;
  // Valid only because it is evaluated straight after the failed look that noted it.
  return !InspectEntry(path, FileSystem::Links::kFollow, target) &&
         LastFailure() == system::error_number::kLinkOfAnother;
}

bool InspectHolder(Name path, FileSystem::Links links, FileSystem::Status& status) {
  return Succeeded(Installed<FileSystem>().InspectHolder(path.at, links, status));
}

bool HasAHole(const File& file, std::uint64_t size) {
  std::uint64_t hole = 0;
  // A hole reported at `size` or beyond does not count: for 8192 bytes, one at 8192 gives false. A
  // failed search gives false too.
  return Succeeded(Installed<FileSystem>().FindHole(file.handle, hole)) && hole < size;
}

bool RoomOn(Name directory, FileSystem::Room& room) {
  return Succeeded(Installed<FileSystem>().RoomOn(directory.at, room));
}

bool SameEntry(const char* first, const char* second, bool namesFold) {
  if (SameFile(first, second)) {
    return true;
  }
  FileSystem::Status status;
  // Where names do not fold, one that exists and failed SameFile is a different entry. Where they
  // fold, the names are still compared.
  if (!namesFold && (InspectEntry(first, FileSystem::Links::kFollow, status) ||
                     InspectEntry(second, FileSystem::Links::kFollow, status))) {
    return false;
  }
  const EntryName firstName = NameInDirectory(first);
  const EntryName secondName = NameInDirectory(second);
  // Settles names that may not exist yet: "NEW.TXT" and "./NEW.TXT" match by equal names in one
  // directory.
  return system::SameName(firstName.name, secondName.name, namesFold || system::kNamesIgnoreCase) &&
         SameFile(firstName.directory.CString(), secondName.directory.CString());
}

bool NamesFoldCase(Name path) {
  return Installed<FileSystem>().FoldsCase(path.at);
}

bool SameFile(const char* first, const char* second) {
  // Equal paths match without a look at the disk, even where nothing exists. Otherwise links are
  // followed, so two paths to one file match, and a failed look at either gives false.
  if (std::strcmp(first, second) == 0) {
    return true;
  }
  FileSystem::Status firstStatus;
  FileSystem::Status secondStatus;
  return InspectEntry(first, FileSystem::Links::kFollow, firstStatus) &&
         InspectEntry(second, FileSystem::Links::kFollow, secondStatus) &&
         firstStatus.identity == secondStatus.identity;
}

}  // namespace descfix::dos
