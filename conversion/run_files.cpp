// The run's own files, which are not the list: its locks, DESCFIX.$$$ in the current directory and
// the list's journal beside it.
#include "conversion/run_files.h"

#include "conversion/conversion_run.h"
#include "dos/io_error.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/run_end.h"
#include "system/path_name.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"
#include "tables/screen_rows.h"

namespace descfix {

using namespace check_point::conversion;

namespace {

// The message that refuses the run where the current directory cannot take the temporary file;
// empty when it can.
Refusal RoomFault() {
  return dos::MayCreateIn(kTemporaryFileDirectory)
             ? Refusal()
             : WholeRefusal(Text(kTemporaryFileName) + Text(kCannotBeMadeHere), dos::LastFailure());
}

// The current directory's lock, for a look at what stands at the temporary file's name: false, and
// no lock, where a run at work holds it, whose file that is.
bool LockForTheLeftover(dos::File& lock) {
  if (dos::IsHeld(dos::TakeLock(lock, kTemporaryFileDirectory))) {
    return false;
  }
  StopOnIoError(kAfterLockForTheLeftover);
  return true;
}

void ReleaseLockForTheLeftover(dos::File& lock) {
  dos::CloseFile(lock);
  StopOnIoError(kAfterReleaseLookAtTheLeftover);
}

}  // namespace
Refusal HoldTheRunsLocks(ListFile& list, dos::File& temporaryName) {
  switch (dos::TakeLock(list.file, list.Own(), list.links)) {
    case dos::Locked::kByAnother:
      return ListRefusal(kInUseByAnotherRun);
    case dos::Locked::kByAnotherProgram:
      return ListRefusal(kInUseByAnotherProgram);
    case dos::Locked::kGone:
      return ListRefusal(kChangedDuringTheRun);
    case dos::Locked::kYes:
      break;
  }
  StopOnIoError(kAfterLockList);
  if (dos::IsHeld(dos::TakeLock(temporaryName, kTemporaryFileDirectory))) {
    return WholeRefusal(Text(kTemporaryFileName) + Text(kInUseByAnotherRun));
  }
  StopOnIoError(kAfterLockTemporaryName);
  return {};
}

void ReleaseTheRunsLocks(ListFile& list, dos::File& temporaryName) {
  if (temporaryName.handle != dos::File::kClosed) {
    dos::CloseFile(temporaryName);
    TellIoErrorAndGoOn();
  }
  if (list.file.handle != dos::File::kClosed) {
    dos::CloseFile(list.file);
    TellIoErrorAndGoOn();
  }
}

// The temporary file holds nothing of use while the list is whole: it goes at every end until
// the copy back begins.
void CreateTemporary(dos::TextOutput& temporary) {
  dos::CreateTextOutput(temporary, kTemporaryFileName);
  StopOnIoError(kAfterCreateTemporary);
  DiscardAtTheEnd(dos::WrittenFile(temporary).Underlying(), kTemporaryFileName);
}

// Removed through the file the run wrote, whatever another has put at its name meanwhile.
void DeleteTemporary(dos::TextOutput& temporary) {
  dos::BlockFile& written = dos::WrittenFile(temporary);
  KeepAtTheEnd(written.Underlying());
  dos::DeleteBlockFile(written, kTemporaryFileName);
  StopOnIoError(kAfterDeleteTemporary);
}

// The last close of the removed file is where the file system frees its blocks, as many as the
// converted list has.
void CloseRemovedTemporary(dos::TextOutput& temporary) {
  dos::CloseBlockFile(dos::WrittenFile(temporary));
  TellIoErrorAndGoOn();
}

void RemoveTemporary(dos::TextOutput& temporary) {
  DeleteTemporary(temporary);
  CloseRemovedTemporary(temporary);
}

Refusal ChangedAfterAnUnfinishedRun(int reason) {
  return ListRefusal(kChangedAfterAnUnfinishedRun, reason);
}

// The journal as this run begins it, before the list's backup: the list as found. Made private,
// at a name that must be free, and removed at every end until the copy back begins. The message
// that refuses the list when it cannot be made; empty once it is.
Refusal BeginJournal(Journal& journal, const ListFile& list,
                     const system::FileSystem::Status& found) {
  if (journal.Begin(list, found) == dos::Made::kNameTaken) {
    return ChangedAfterAnUnfinishedRun();
  }
  if (dos::TakeIoError() != 0) {
    return WholeRefusal(Text(kErrorMakingBackup), dos::IoErrorCause().error);
  }
  DiscardAtTheEnd(journal.File(), journal.Name());
  return {};
}

Refusal SealJournal(Journal& journal, const Backup& backup, const TextEndWatch& watch) {
  system::FileSystem::Status made;
  if (!dos::LookAtOpenFile(backup.file.Underlying(), made) ||
      !journal.Seal(backup.copy, made.size, watch.Sum())) {
    const int reason =
        dos::IoErrorCause().error != 0 ? dos::IoErrorCause().error : dos::LastFailure();
    dos::TakeIoError();
    return WholeRefusal(Text(kErrorMakingBackup), reason);
  }
  return {};
}

// Gone, through its open file; one that another removed meanwhile is gone already. Its removal
// is not synced: a journal that a power cut brings back beside a whole list is finished again by
// the next run, from the backup it records, at the cost of one more conversion.
void RemoveJournal(Journal& journal) {
  if (!journal.IsOpen()) {
    return;
  }
  KeepAtTheEnd(journal.File());
  journal.Delete();
  StopOnIoError(kAfterRemoveMark);
  journal.Close();
  TellIoErrorAndGoOn();
}

// The copies in the making that the journal names, where they are still files of this account.
void RemoveCopiesInTheMaking(const ListFile& list, const JournalRecord& record,
                             std::uint32_t listOwner) {
  const system::PathName backup = BackupName(list.path.View());
  for (std::size_t at = 0; at < record.stagingCount; ++at) {
    const system::PathName copy = CopyInTheMaking(backup.View(), record.staging[at]);
    dos::File left;
    if (dos::OpenNamedFile(left, list.Beside(copy), system::FileSystem::Access::kRead,
                           system::FileSystem::Links::kRefuse) == dos::Found::kGone ||
        dos::TakeIoError() != 0) {
      continue;
    }
    system::FileSystem::Status status;
    // A copy takes the list's owner as it is made.
    if (dos::LookAtOpenFile(left, status) && (status.ofThisAccount || status.owner == listOwner) &&
        status.names == 1) {
      dos::DeleteFile(left, list.Beside(copy));
    }
    dos::CloseFile(left);
    dos::TakeIoError();
  }
}

// The journal that a run left, removed through its open file, with the copies it names. One that
// a power cut brings back is found, and finished or cleared, by the next run again.
void ClearJournal(const ListFile& list, const JournalRecord& record, dos::File& journal,
                  const system::PathName& path, std::uint32_t listOwner) {
  RemoveCopiesInTheMaking(list, record, listOwner);
  KeepAtTheEnd(journal);
  dos::DeleteFile(journal, list.Beside(path));
  StopOnIoError(kAfterRemoveMark);
  dos::CloseFile(journal);
  TellIoErrorAndGoOn();
}

Refusal JournalFault(const ListFile& list) {
  return dos::EntryExists(list.Beside(JournalPathOf(list.path.View())))
             ? ListRefusal(kLeftByAnUnfinishedRun)
             : Refusal();
}

Leftover LeftTemporaryFile() {
  system::FileSystem::Status left;
  if (!dos::InspectEntry(kTemporaryFileName, system::FileSystem::Links::kRefuse, left)) {
    return Leftover::kNone;
  }
  dos::File lock;
  if (!LockForTheLeftover(lock)) {
    return Leftover::kNone;
  }
  ReleaseLockForTheLeftover(lock);
  return left.kind == system::FileSystem::Kind::kDirectory ? Leftover::kDirectory
                                                           : Leftover::kReplaceable;
}

void ClearLeftTemporaryFile(std::span<const char* const> lists) {
  system::FileSystem::Status left;
  if (!dos::InspectEntry(kTemporaryFileName, system::FileSystem::Links::kRefuse, left)) {
    return;
  }
  // One that is named as a list is that list, refused in its turn as the temporary file.
  for (const char* list : lists) {
    if (*list != '\0' && dos::SameFile(list, kTemporaryFileName)) {
      return;
    }
  }
  dos::File lock;
  if (!LockForTheLeftover(lock)) {
    return;
  }
  if (left.kind == system::FileSystem::Kind::kDirectory) {
    ShowTitle();
    EndRun(RunTimeError{dos::dos_code::kAccessDenied, kAfterLookAtLeftTemporary});
  }
  // Made anew over whatever is there, never followed, and removed through the file made.
  dos::File leftover;
  dos::CreateFile(leftover, kTemporaryFileName,
                  {system::FileSystem::Creation::Kind::kReplacing, {}});
  dos::DeleteFile(leftover, kTemporaryFileName);
  dos::CloseFile(leftover);
  StopOnIoError(kAfterClearLeftTemporary);
  ReleaseLockForTheLeftover(lock);
}

Refusal TemporaryFileFault() {
  if (LeftTemporaryFile() == Leftover::kDirectory) {
    return WholeRefusal(Text(kTemporaryFileName) + Text(kCannotBeMadeHere));
  }
  return RoomFault();
}

void RefuseCurrentDirectoryWithoutRoom() {
  if (const Refusal fault = RoomFault(); !fault.IsEmpty()) {
    ShowTitle();
    RefuseRun(kRefusalRow, {}, fault);
  }
}

}  // namespace descfix
