// The conversion of one list, from its first look to its closing notice, and the refusals of the
// run that a list's conversion must not begin with.
#include "conversion/conversion_run.h"

#include <cstdint>

#include "conversion/convert_line.h"
#include "conversion/list_faults.h"
#include "conversion/list_survey.h"
#include "conversion/list_walk.h"
#include "conversion/text_lines.h"
#include "dos/file_services.h"
#include "dos/io_error.h"
#include "dos/text_file.h"
#include "filesafety/backup.h"
#include "filesafety/copy_back.h"
#include "filesafety/copy_file_blocks.h"
#include "filesafety/journal.h"
#include "filesafety/list_guards.h"
#include "filesafety/recovery.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "screen/console.h"
#include "screen/row_text.h"
#include "screen/screen_writer.h"
#include "support/decimal_counter.h"
#include "support/text_utilities.h"
#include "system/error_numbers.h"
#include "system/interruption.h"
#include "system/path_name.h"
#include "system/process.h"
#include "tables/check_points.h"
#include "tables/exit_statuses.h"
#include "tables/screen_messages.h"
#include "tables/screen_rows.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

// Two runs must never interleave: one on the same list, from any directory, or one that would
// share the temporary file's name in this directory. The list's lock is taken on its one open
// file, which the run uses from then on. The message that refuses the list when another run
// holds one of them, or when its name no longer leads to the file it led to at the first look;
// empty once both are held.
Refusal HoldTheRunsLocks(ListFile& list, dos::File& temporaryName) {
  switch (dos::TakeLock(list.file, list.path.CString(), list.links)) {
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

// The list is refused, and the run goes on with the next.
Refusal Refused(std::uint8_t row, std::string_view ListName, const Refusal& refusal) {
  RefuseList(row, ListName, refusal);
  return refusal;
}

struct Conversion {
  dos::TextInput list;
  dos::TextOutput temporary;
  DecimalCounter LineCount;
  std::uint32_t RewrittenCount = 0;
};

// The temporary file holds nothing of use while the list is whole: it goes at every end until
// the copy back begins.
void CreateTemporary(Conversion& run) {
  dos::CreateTextOutput(run.temporary, kTemporaryFileName);
  StopOnIoError(kAfterCreateTemporary);
  DiscardAtTheEnd(dos::WrittenFile(run.temporary).Underlying(), kTemporaryFileName);
}

// Removed through the file the run wrote, whatever another has put at its name meanwhile.
void DeleteTemporary(Conversion& run) {
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  KeepAtTheEnd(temporary.Underlying());
  dos::DeleteBlockFile(temporary, kTemporaryFileName);
  StopOnIoError(kAfterDeleteTemporary);
}

// The last close of the removed file is where the file system frees its blocks, as many as the
// converted list has.
void CloseRemovedTemporary(Conversion& run) {
  dos::CloseBlockFile(dos::WrittenFile(run.temporary));
  TellIoErrorAndGoOn();
}

void RemoveTemporary(Conversion& run) {
  DeleteTemporary(run);
  CloseRemovedTemporary(run);
}

// The message that refuses a list that the line model cannot carry over whole, which is left as
// it is; empty once every line is converted.
Refusal ConvertLines(Conversion& run) {
  return WalkList(run.list, run.LineCount, {kAfterAtTextEnd, kAfterReadLine},
                  [&](const LineRead& line) {
                    if (ConvertLine(line, run.list, run.temporary)) {
                      ++run.RewrittenCount;
                    }
                    StopOnIoError(kAfterWriteLine);
                  });
}

// Converts the list open as `from` line by line into a new temporary file, with its rows on the
// screen; the temporary file is finished where the line model carried the list over whole, else
// the message that refuses it is returned and the temporary file is the caller's to remove.
Refusal ConvertInto(Conversion& run, const dos::File& from, std::string_view listName) {
  dos::ReopenTextInput(run.list, from);
  StopOnIoError(kAfterOpenList);
  CreateTemporary(run);
  ShowProcessingRows(listName);
  const Refusal refusal = ConvertLines(run);
  dos::CloseTextInput(run.list);
  StopOnIoError(kAfterCloseList);
  if (refusal.IsEmpty()) {
    dos::FinishTextOutput(run.temporary);
    StopOnIoError(kAfterCloseTemporary);
  }
  return refusal;
}

// The message that refuses a list beside which an unfinished run left a journal that this run may
// not finish: the list, its backup or the journal changed since, or the journal is not one a run
// of this account or of the list's owner wrote. Nothing is touched.
Refusal ChangedAfterAnUnfinishedRun(int reason = 0) {
  return ListRefusal(kChangedAfterAnUnfinishedRun, reason);
}

// The journal as this run begins it, before the list's backup: the list as found. Made private,
// at a name that must be free, and removed at every end until the copy back begins. The message
// that refuses the list when it cannot be made; empty once it is.
Refusal BeginJournal(Journal& journal, const ListFile& list,
                     const system::FileSystem::Status& found) {
  if (journal.Begin(list.path.View(), found) == dos::Made::kNameTaken) {
    return ChangedAfterAnUnfinishedRun();
  }
  if (dos::TakeIoError() != 0) {
    return WholeRefusal(Text(kErrorMakingBackup), dos::IoErrorCause().error);
  }
  DiscardAtTheEnd(journal.File(), journal.Path().CString());
  return {};
}

// The backup, whole and on the disk, recorded in the journal, which is synced: only then may the
// list be written. The message that refuses the list when that fails; empty once it is done.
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

// Gone, through its open file, and gone from the disk with `sync`: a journal that came back
// after a power cut beside a list that has changed since would refuse the list. One that another
// removed meanwhile is gone already.
void RemoveJournal(Journal& journal, bool sync) {
  if (!journal.IsOpen()) {
    return;
  }
  KeepAtTheEnd(journal.File());
  journal.Delete();
  StopOnIoError(kAfterRemoveMark);
  journal.Close();
  TellIoErrorAndGoOn();
  if (sync) {
    dos::PutEntryOnDisk(journal.Path().CString());
    TellIoErrorAndGoOn();
  }
}

// A list that changed since its backup was made holds text that neither the backup nor the
// converted list has: a board that added an upload, an editor that saved it. One whose name
// leads elsewhere now is not the list that was named. The message that refuses it then, or where
// it cannot be looked at; empty when it is as it was.
Refusal ChangeSince(const ListFile& list, const system::FileSystem::Status& before) {
  system::FileSystem::Status now;
  if (!dos::LookAtOpenFile(list.file, now)) {
    return ListRefusal(kCannotBeLookedAt, dos::LastFailure());
  }
  return now.size != before.size || now.modified != before.modified || !list.StillNamed()
             ? ListRefusal(kChangedDuringTheRun)
             : Refusal();
}

// How a copy back ended: the message that refuses the list, empty once it is converted; whether
// the list is whole, its own text or converted, so that its journal goes; and the run-time error
// that ends the run once that is seen to, where a file operation failed.
struct CopyBackEnd {
  Refusal refusal;
  bool listWhole = true;
  RunTimeError failure{};
};

CopyBackEnd EndOf(CopiedBack copied, const RunTimeError& failure) {
  switch (copied) {
    case CopiedBack::kConverted:
      return {{}, true, failure};
    case CopiedBack::kChanged:
      return {ListRefusal(kChangedDuringTheRun), true, failure};
    case CopiedBack::kRestored:
      return {WholeRefusal(Text(kCopyBackRestored), system::error_number::kNoSpace), true, failure};
    case CopiedBack::kNotWritten:
      return {WholeRefusal(Text(kCopyBackNotWritten), dos::LastFailure()), true, failure};
    case CopiedBack::kFailed:
      return {WholeRefusal(Text(kCopyBackNotRestored), dos::LastFailure()), false, failure};
    case CopiedBack::kOverwritten:
      // Another's text now: the run leaves it, and its backup, to whoever wrote it.
      return {ListRefusal(kChangedAfterItWasWritten), true, failure};
  }
  return {};
}

// The converted text in the temporary file over the list, whose text was `before` when the
// conversion read it. A stop that comes meanwhile waits until the list is whole or left to its
// journal, which with the backup makes the converted text again.
CopyBackEnd CopyBackConverted(Conversion& run, const ListFile& list, Backup& backup,
                              const system::FileSystem::Status& before, const dos::File& journal) {
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  dos::PutOnDisk(temporary, kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporary);
  if (Refusal changed = ChangeSince(list, before); !changed.IsEmpty()) {
    return {changed, true, {}};
  }
  KeepAtTheEnd(journal);
  const system::StopsHeld held;
  RunTimeError failure{};
  const CopiedBack copied = CopyBack(temporary, temporary.HandedOver(), list, backup, failure);
  return EndOf(copied, failure);
}

// Once the copy back is over: the journal goes where the list is whole, and stays for the next
// run where it may not be; then the temporary file, which either leaves nothing the run needs,
// and its removal is synced with the journal's where they share a directory. A failed file
// operation then ends the run.
Refusal AfterTheCopyBack(const CopyBackEnd& end, const ListFile& list, Journal& journal,
                         Conversion& run) {
  if (end.listWhole) {
    const system::PathName listDirectory = system::DirectoryOf(list.path.View());
    RemoveJournal(journal, !dos::SameFile(listDirectory.CString(), kTemporaryFileDirectory));
  } else {
    KeepAtTheEnd(journal.File());
  }
  DeleteTemporary(run);
  // Gone from the disk, so that a power cut cannot bring it back; its blocks are freed only
  // then, out of the way of what the disk must hold.
  dos::PutEntryOnDisk(kTemporaryFileName);
  TellIoErrorAndGoOn();
  CloseRemovedTemporary(run);
  if (end.failure.code != 0) {
    EndRun(end.failure);
  }
  return end.refusal;
}

// What a run finds of an unfinished run beside a list, and what it did about it.
enum class Unfinished {
  // No journal.
  kNone,
  // A journal of a run that never wrote the list: it and its copies in the making are gone, and
  // the list is converted as any list.
  kCleared,
  // The list was converted, or is now, from its backup; the journal is gone.
  kCompleted,
  // The journal cannot be finished: refused, nothing touched.
  kRefused,
};

struct Recovery {
  Unfinished outcome = Unfinished::kNone;
  Refusal refusal;
  // Where a refusal is shown: below the rows of the backup's conversion, once that was shown.
  std::uint8_t row = kRefusalRow;
  // The lines of the backup's conversion, read and rewritten, once it was converted again, and
  // the backup's modification time, the list's own.
  std::uint32_t lines = 0;
  std::uint32_t rewritten = 0;
  std::int64_t originalModified = 0;
};

// The copies in the making that the journal names, where they are still files of this account.
void RemoveCopiesInTheMaking(const ListFile& list, const JournalRecord& record,
                             std::uint32_t listOwner) {
  const system::PathName backup = BackupName(list.path.View());
  for (std::size_t at = 0; at < record.stagingCount; ++at) {
    const system::PathName copy = CopyInTheMaking(backup.View(), record.staging[at]);
    dos::File left;
    if (dos::OpenNamedFile(left, copy.CString(), system::FileSystem::Access::kRead,
                           system::FileSystem::Links::kRefuse) == dos::Found::kGone ||
        dos::TakeIoError() != 0) {
      continue;
    }
    system::FileSystem::Status status;
    // A copy takes the list's owner as it is made.
    if (dos::LookAtOpenFile(left, status) && (status.ofThisAccount || status.owner == listOwner) &&
        status.names == 1) {
      dos::DeleteFile(left, copy.CString());
    }
    dos::CloseFile(left);
    dos::TakeIoError();
  }
}

// The journal that a run left, removed through its open file, with the copies it names; gone
// from the disk before the list is handled further.
void ClearJournal(const ListFile& list, const JournalRecord& record, dos::File& journal,
                  const system::PathName& path, std::uint32_t listOwner) {
  RemoveCopiesInTheMaking(list, record, listOwner);
  KeepAtTheEnd(journal);
  dos::DeleteFile(journal, path.CString());
  StopOnIoError(kAfterRemoveMark);
  dos::CloseFile(journal);
  TellIoErrorAndGoOn();
  dos::PutEntryOnDisk(path.CString());
  TellIoErrorAndGoOn();
}

// Opens the backup the journal recorded, as it recorded it: its size and the checksum of its
// bytes, which hold where device and inode numbers do not (a disk attached again elsewhere, FAT
// through FUSE); false, with the backup closed, where it is not there or not that backup. `made`
// is what it is. A failed open or read ends the run with its report.
bool OpenRecordedBackup(const JournalRecord& record, dos::File& original,
                        const system::PathName& path, system::FileSystem::Status& made) {
  if (dos::OpenNamedFile(original, path.CString(), system::FileSystem::Access::kRead,
                         system::FileSystem::Links::kRefuse) == dos::Found::kGone) {
    return false;
  }
  // Nothing is done while a failure of the open is pending: one check covers the three.
  dos::InspectOpenFile(original, made);
  const bool same = made.kind == system::FileSystem::Kind::kRegular &&
                    made.size == record.backupSize && ChecksumOf(original) == record.backupChecksum;
  StopOnIoError(kAfterReadRecordedBackup);
  if (!same) {
    dos::CloseFile(original);
    TellIoErrorAndGoOn();
  }
  return same;
}

// Whether the list holds its own text, the bytes of the backup the journal recorded: as the cut
// run found it, or given back by a sysop. Its times tell nothing of that, as FAT through FUSE
// keeps them through a write.
bool HoldsItsOwnText(const ListFile& list, const JournalRecord& record,
                     const system::FileSystem::Status& now) {
  const bool own = now.size == record.backupSize && ChecksumOf(list.file) == record.backupChecksum;
  StopOnIoError(kAfterSumTheList);
  return own;
}

// The list, half-written or converted by a run that was cut off, made the conversion of its
// backup: converted again into the temporary file, which then goes over the list where the list
// is not that already. The message that refuses it where it changed since; empty once it is done.
Refusal CompleteFromBackup(const ListFile& list, std::string_view listName, dos::File& original,
                           const system::FileSystem::Status& made,
                           const system::PathName& backupPath, dos::File& journal,
                           const system::FileSystem::Status& now, Recovery& recovery) {
  Conversion run;
  const Refusal refusal = ConvertInto(run, original, listName);
  recovery.lines = run.LineCount.Value();
  recovery.rewritten = run.RewrittenCount;
  if (!refusal.IsEmpty()) {
    RemoveTemporary(run);
    return ChangedAfterAnUnfinishedRun();
  }
  // The backup as a copy back restores from it, should it have to.
  Backup backup{backupPath, made, made.identity, {}};
  dos::ReopenBlockFile(backup.file, original, system::FileSystem::Access::kRead);
  const ListStands stands =
      HowTheListStands(list.file, original, dos::WrittenFile(run.temporary).Underlying());
  StopOnIoError(kAfterCompareWithTheBackup);
  if (stands != ListStands::kHalfWritten) {
    CloseBackup(backup);
    RemoveTemporary(run);
    return stands == ListStands::kConverted ? Refusal() : ChangedAfterAnUnfinishedRun();
  }
  const CopyBackEnd end = CopyBackConverted(run, list, backup, now, journal);
  CloseBackup(backup);
  RemoveTemporary(run);
  if (end.failure.code != 0) {
    EndRun(end.failure);
  }
  return end.refusal;
}

// Where a run left its journal beside the list, the list is finished before anything else, under
// the list's lock: a list that run never wrote is handled as any list; one it converted, or left
// half-written, is made the conversion of its recorded backup; anything else is refused.
Recovery FinishUnfinishedRun(const ListFile& list, std::string_view listName) {
  const system::PathName path = JournalPathOf(list.path.View());
  dos::File journal;
  if (dos::OpenNamedFile(journal, path.CString(), system::FileSystem::Access::kRead,
                         system::FileSystem::Links::kRefuse) == dos::Found::kGone) {
    return {};
  }
  if (dos::TakeIoError() != 0) {
    // A name too long for a journal leaves none, and no journal can be made for the list either.
    const int error = dos::IoErrorCause().error;
    return error == system::error_number::kNameTooLong
               ? Recovery{}
               : Recovery{Unfinished::kRefused, ChangedAfterAnUnfinishedRun(error)};
  }
  system::FileSystem::Status mark;
  system::FileSystem::Status now;
  dos::InspectOpenFile(journal, mark);
  dos::InspectOpenFile(list.file, now);
  const JournalRecord record = ReadJournal(journal);
  StopOnIoError(kAfterReadJournal);
  // Only a run of this account, or of the list's owner, writes a journal beside it.
  if (mark.kind != system::FileSystem::Kind::kRegular ||
      !(mark.ofThisAccount || mark.owner == now.owner) ||
      record.state == JournalRecord::State::kDamaged) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {Unfinished::kRefused, ChangedAfterAnUnfinishedRun()};
  }
  // The record is synced before the list's first write: without it whole, or with the list's
  // own text, the list was never written, or holds what it held.
  if (record.state == JournalRecord::State::kPartial || HoldsItsOwnText(list, record, now)) {
    ClearJournal(list, record, journal, path, now.owner);
    return {Unfinished::kCleared, {}};
  }
  const system::PathName backupPath = BackupName(list.path.View());
  dos::File original;
  system::FileSystem::Status made;
  if (!OpenRecordedBackup(record, original, backupPath, made)) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {Unfinished::kRefused, ChangedAfterAnUnfinishedRun()};
  }
  Recovery recovery{Unfinished::kCompleted, {}};
  recovery.originalModified = made.modified;
  const Refusal refusal =
      CompleteFromBackup(list, listName, original, made, backupPath, journal, now, recovery);
  dos::CloseFile(original);
  TellIoErrorAndGoOn();
  if (!refusal.IsEmpty()) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {Unfinished::kRefused, refusal, kNoticeRow};
  }
  ClearJournal(list, record, journal, path, now.owner);
  return recovery;
}

// The message that refuses, in a check, a list beside which an unfinished run left its journal:
// a conversion finishes that run first. Empty when none is there.
Refusal JournalFault(const ListFile& list) {
  return dos::EntryExists(JournalPathOf(list.path.View()).CString())
             ? ListRefusal(kLeftByAnUnfinishedRun)
             : Refusal();
}

// The message that refuses the run where the current directory cannot take the temporary file;
// empty when it can.
Refusal RoomFault() {
  return dos::MayCreateIn(kTemporaryFileDirectory)
             ? Refusal()
             : WholeRefusal(Text(kTemporaryFileName) + Text(kCannotBeMadeHere), dos::LastFailure());
}

// " FILES.BBS is completed from its backup FILES.BAK." in place of the closing notice.
void ShowCompleted(const ListFile& list, std::string_view listName) {
  const system::PathName backup = BackupName(list.path.View());
  screen::ShowMessage(kMessageColumn, kNoticeRow,
                      screen::RowText(kMessageColumn, {{" "},
                                                       screen::Name(listName),
                                                       {kCompletedFromItsBackup},
                                                       screen::Name(backup.View()),
                                                       {kEndOfNotice}}));
}

// A list that a conversion would leave byte for byte as it is gets no backup and no write: its
// bytes, times and backup stay as they were, and it counts as converted.
ListEnd LeaveAlone(ListFile& list, dos::File& temporaryName, std::uint32_t lines,
                   const char* argument, FilesOfTheRun& files) {
  const std::string_view ListName = argument;
  ShowProcessingRows(ListName);
  if (lines != 0) {
    screen::ShowMessage(kCountColumn, kLineRow, IntToText(lines));
  }
  screen::ShowMessage(kMessageColumn, kNoticeRow,
                      Text(kFinished) + LinesRead(lines) + Text("0") + Text(kLeftAsItWas));
  system::FileSystem::Status open;
  const bool looked = dos::LookAtOpenFile(list.file, open);
  ReleaseTheRunsLocks(list, temporaryName);
  if (looked) {
    files.AddLeftAlone(argument, open.identity);
  }
  return {ListEnd::Outcome::kLeftAsItWas, lines, 0};
}

Text ClosingNotice(const Conversion& run) {
  return Text(kFinished) + LinesRead(run.LineCount.Value()) + IntToText(run.RewrittenCount) +
         Text(kRewritten);
}

}  // namespace

system::FileSystem::Links HowTheListIsNamed(const system::PathName& listPath) {
  system::FileSystem::Status entry;
  return dos::InspectEntry(listPath.CString(), system::FileSystem::Links::kRefuse, entry) &&
                 entry.kind == system::FileSystem::Kind::kSymbolicLink
             ? system::FileSystem::Links::kFollow
             : system::FileSystem::Links::kRefuse;
}

Refusal OpenListFault(const ListFile& list) {
  system::FileSystem::Status open;
  if (!dos::LookAtOpenFile(list.file, open)) {
    return ListRefusal(kCannotBeLookedAt, dos::LastFailure());
  }
  if (open.kind != system::FileSystem::Kind::kRegular) {
    return ListRefusal(kNotARegularFile);
  }
  if (!list.StillNamed()) {
    return ListRefusal(kChangedDuringTheRun);
  }
  // Its owner meant a list that lets nobody write it to stay as it is.
  return (open.permissions & 0222) == 0 ? ListRefusal(kIsReadOnly) : StandingFault(list, open);
}

void ShowTitle() {
  screen::ClearScreen();
  screen::ShowMessage(kMessageColumn, kTitleRow, Text(kTitleText));
}

void ShowProcessingRows(std::string_view ListName) {
  screen::ShowMessage(kMessageColumn, kFileRow,
                      screen::RowText(kMessageColumn, {{kProcessingFile}, screen::Name(ListName)}));
  screen::ShowMessage(kMessageColumn, kLineRow, Text(kProcessingLine));
}

namespace {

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

Refusal ForeseenRefusal(const ListFile& list) {
  if (Refusal fault = JournalFault(list); !fault.IsEmpty()) {
    return fault;
  }
  if (Refusal fault = RoomFault(list, kTemporaryFileDirectory); !fault.IsEmpty()) {
    return fault;
  }
  return BackupWouldBeRefused(list);
}

void RefuseCurrentDirectoryWithoutRoom() {
  if (const Refusal fault = RoomFault(); !fault.IsEmpty()) {
    ShowTitle();
    RefuseRun(kRefusalRow, {}, fault);
  }
}

// Makes the list's backup, with the journal told of its copies in the making and then sealed: the
// message that refuses the list where that fails; empty once the list may be written.
Refusal BackUp(const ListFile& list, std::string_view listName, Backup& backup, Journal& journal) {
  TextEndWatch watch;
  switch (MakeBackup(list, listName, backup, watch, journal)) {
    case BackupMade::kYes:
      break;
    case BackupMade::kFailed:
      return WholeRefusal(Text(kErrorMakingBackup), dos::LastFailure());
    case BackupMade::kRefused:
      return watch.WhatRefuses();
  }
  Refusal refusal = SealJournal(journal, backup, watch);
  // The list is read only through the file that was copied, and only while its name leads there.
  if (refusal.IsEmpty() && !list.StillNamed()) {
    refusal = ListRefusal(kChangedDuringTheRun);
  }
  if (!refusal.IsEmpty()) {
    CloseBackup(backup);
  }
  return refusal;
}

ListEnd ConvertList(const char* argument, FilesOfTheRun& files, bool keepDate) {
  ShowTitle();
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}};
  const std::string_view listName = argument;
  if (dos::SameFile(list.path.CString(), kTemporaryFileName)) {
    return Refused(kRefusalRow, listName, ListRefusal(kIsTheTemporaryFile));
  }
  if (const Refusal fault = ListFileFault(list.path); !fault.IsEmpty()) {
    return Refused(kRefusalRow, listName, fault);
  }
  list.links = HowTheListIsNamed(list.path);
  dos::File temporaryName;
  Refusal refusal = HoldTheRunsLocks(list, temporaryName);
  if (refusal.IsEmpty()) {
    refusal = OpenListFault(list);
  }
  if (refusal.IsEmpty()) {
    refusal = files.ConflictWith(argument);
  }
  if (refusal.IsEmpty()) {
    const Recovery recovery = FinishUnfinishedRun(list, listName);
    if (recovery.outcome == Unfinished::kCompleted) {
      if (keepDate) {
        dos::KeepModified(list.file, recovery.originalModified);
      }
      ShowCompleted(list, listName);
      system::FileSystem::Status open;
      const bool looked = dos::LookAtOpenFile(list.file, open);
      ReleaseTheRunsLocks(list, temporaryName);
      if (looked) {
        files.AddLeftAlone(argument, open.identity);
      }
      return {ListEnd::Outcome::kChanged, recovery.lines, recovery.rewritten};
    }
    if (!recovery.refusal.IsEmpty()) {
      ReleaseTheRunsLocks(list, temporaryName);
      return Refused(recovery.row, listName, recovery.refusal);
    }
  }
  if (refusal.IsEmpty()) {
    if (const Surveyed surveyed = SurveyList(list.file); surveyed.unchanged) {
      return LeaveAlone(list, temporaryName, surveyed.lines, argument, files);
    }
  }
  if (refusal.IsEmpty()) {
    refusal = RoomFault(list, kTemporaryFileDirectory);
  }
  Journal journal;
  Backup backup;
  if (refusal.IsEmpty()) {
    LookBeforeTheBackup(list, backup);
    refusal = BeginJournal(journal, list, backup.list);
  }
  if (refusal.IsEmpty()) {
    refusal = BackUp(list, listName, backup, journal);
  }
  if (!refusal.IsEmpty()) {
    RemoveJournal(journal, true);
    ReleaseTheRunsLocks(list, temporaryName);
    return Refused(kRefusalRow, listName, refusal);
  }

  Conversion run;
  refusal = ConvertInto(run, list.file, listName);
  if (refusal.IsEmpty()) {
    refusal = AfterTheCopyBack(CopyBackConverted(run, list, backup, backup.list, journal.File()),
                               list, journal, run);
  } else {
    RemoveTemporary(run);
    RemoveJournal(journal, true);
  }
  if (refusal.IsEmpty()) {
    if (keepDate) {
      dos::KeepModified(list.file, backup.list.modified);
    }
    screen::ShowMessage(kMessageColumn, kNoticeRow, ClosingNotice(run));
  }
  CloseBackup(backup);
  ReleaseTheRunsLocks(list, temporaryName);
  if (!refusal.IsEmpty()) {
    return Refused(kNoticeRow, listName, refusal);
  }
  files.AddConverted(argument, backup);
  return {ListEnd::Outcome::kChanged, run.LineCount.Value(), run.RewrittenCount};
}

}  // namespace descfix
