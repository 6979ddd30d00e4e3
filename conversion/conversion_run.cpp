// The conversion of one list, from its first look to its closing notice, and the refusals of the
// run that a list's conversion must not begin with.
#include "conversion/conversion_run.h"

#include <cstdint>

#include "conversion/convert_line.h"
#include "conversion/list_faults.h"
#include "conversion/list_survey.h"
#include "conversion/list_walk.h"
#include "conversion/run_files.h"
#include "dos/file_services.h"
#include "dos/io_error.h"
#include "dos/text_file.h"
#include "filesafety/backup.h"
#include "filesafety/copy_back.h"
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
#include "tables/check_points.h"
#include "tables/screen_messages.h"
#include "tables/screen_rows.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

// The list is refused, and the run goes on with the next.
Refusal Refused(std::uint8_t row, std::string_view listName, const Refusal& refusal) {
  RefuseList(row, listName, refusal);
  return refusal;
}

struct Conversion {
  dos::TextInput list;
  dos::TextOutput temporary;
  DecimalCounter lineCount;
  std::uint32_t rewrittenCount = 0;
};

// The message that refuses a list that the line model cannot carry over whole, which is left as
// it is; empty once every line is converted.
Refusal ConvertLines(Conversion& run) {
  ConvertedLines lines(run.temporary, kAfterWriteLine);
  const Refusal refusal =
      WalkList(run.list, run.lineCount, {kAfterAtTextEnd, kAfterReadLine, kAfterReadLine}, lines);
  run.rewrittenCount = lines.Rewritten();
  return refusal;
}

// Converts the list open as `from` line by line into a new temporary file, with its rows on the
// screen; the temporary file is finished where the line model carried the list over whole, else
// the message that refuses it is returned and the temporary file is the caller's to remove.
Refusal ConvertInto(Conversion& run, const dos::File& from, std::string_view listName) {
  dos::ReopenTextInput(run.list, from);
  StopOnIoError(kAfterOpenList);
  CreateTemporary(run.temporary);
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
// journal, which with the backup makes the converted text again: so the temporary file is never
// synced, as a power cut that takes it takes nothing that cannot be made again.
CopyBackEnd CopyBackConverted(Conversion& run, const ListFile& list, Backup& backup,
                              const system::FileSystem::Status& before, const dos::File& journal) {
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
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
// run where it may not be; then the temporary file, which leaves nothing the run needs (one that
// a power cut brings back is cleared by the next run before any list). A failed file operation
// then ends the run.
Refusal AfterTheCopyBack(const CopyBackEnd& end, Journal& journal, Conversion& run) {
  if (end.listWhole) {
    RemoveJournal(journal);
  } else {
    KeepAtTheEnd(journal.File());
  }
  DeleteTemporary(run.temporary);
  CloseRemovedTemporary(run.temporary);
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

// Opens the backup the journal recorded, as it recorded it: its size and the checksum of its
// bytes, which hold where device and inode numbers do not (a disk attached again elsewhere, FAT
// through FUSE); false, with the backup closed, where it is not there or not that backup. `made`
// is what it is. A failed open or read ends the run with its report.
bool OpenRecordedBackup(const ListFile& list, const JournalRecord& record, dos::File& original,
                        const system::PathName& path, system::FileSystem::Status& made) {
  if (dos::OpenNamedFile(original, list.Beside(path), system::FileSystem::Access::kRead,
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
  recovery.lines = run.lineCount.Value();
  recovery.rewritten = run.rewrittenCount;
  if (!refusal.IsEmpty()) {
    RemoveTemporary(run.temporary);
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
    RemoveTemporary(run.temporary);
    return stands == ListStands::kConverted ? Refusal() : ChangedAfterAnUnfinishedRun();
  }
  const CopyBackEnd end = CopyBackConverted(run, list, backup, now, journal);
  CloseBackup(backup);
  RemoveTemporary(run.temporary);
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
  if (dos::OpenNamedFile(journal, list.Beside(path), system::FileSystem::Access::kRead,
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
  // Only a run of this account, or of the list's owner, writes a journal beside it.
  if (mark.kind != system::FileSystem::Kind::kRegular ||
      !(mark.ofThisAccount || mark.owner == now.owner)) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {Unfinished::kRefused, ChangedAfterAnUnfinishedRun()};
  }
  // The journal of a run at work, this account's or the list's owner's, is that run's.
  if (dos::LockOpenFile(journal) == dos::Locked::kByAnother) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {Unfinished::kRefused, ListRefusal(kInUseByAnotherRun)};
  }
  // Locked once its run has ended, and only then read, as that run left it. A run of another
  // account removes its journal as it ends: one no longer at its name was a finished run's.
  if (!dos::StillNamed(list.Beside(path), system::FileSystem::Links::kRefuse, journal)) {
    dos::CloseFile(journal);
    TellIoErrorAndGoOn();
    return {};
  }
  const JournalRecord record = ReadJournal(journal);
  StopOnIoError(kAfterReadJournal);
  if (record.state == JournalRecord::State::kDamaged) {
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
  if (!OpenRecordedBackup(list, record, original, backupPath, made)) {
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
  const std::string_view listName = argument;
  ShowProcessingRows(listName);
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
  return Text(kFinished) + LinesRead(run.lineCount.Value()) + IntToText(run.rewrittenCount) +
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

void ShowProcessingRows(std::string_view listName) {
  screen::ShowMessage(kMessageColumn, kFileRow,
                      screen::RowText(kMessageColumn, {{kProcessingFile}, screen::Name(listName)}));
  screen::ShowMessage(kMessageColumn, kLineRow, Text(kProcessingLine));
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
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}, {}};
  const std::string_view listName = argument;
  if (dos::SameFile(list.path.CString(), kTemporaryFileName)) {
    return Refused(kRefusalRow, listName, ListRefusal(kIsTheTemporaryFile));
  }
  if (const Refusal fault = ListFileFault(list.path); !fault.IsEmpty()) {
    return Refused(kRefusalRow, listName, fault);
  }
  list.links = HowTheListIsNamed(list.path);
  if (!OpenListDirectory(list)) {
    return Refused(kRefusalRow, listName, ListRefusal(kCannotBeLookedAt, dos::LastFailure()));
  }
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
    RemoveJournal(journal);
    ReleaseTheRunsLocks(list, temporaryName);
    return Refused(kRefusalRow, listName, refusal);
  }

  Conversion run;
  refusal = ConvertInto(run, list.file, listName);
  if (refusal.IsEmpty()) {
    refusal = AfterTheCopyBack(CopyBackConverted(run, list, backup, backup.list, journal.File()),
                               journal, run);
  } else {
    RemoveTemporary(run.temporary);
    RemoveJournal(journal);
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
  return {ListEnd::Outcome::kChanged, run.lineCount.Value(), run.rewrittenCount};
}

}  // namespace descfix
