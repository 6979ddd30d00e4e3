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
    case dos::Locked::kGone:
      return ListRefusal(kChangedDuringTheRun);
    case dos::Locked::kYes:
      break;
  }
  StopOnIoError(kAfterLockList);
  if (dos::TakeLock(temporaryName, kTemporaryFileDirectory) == dos::Locked::kByAnother) {
    return WholeRefusal(Text(kTemporaryFileName) + Text(kInUseByAnotherRun));
  }
  StopOnIoError(kAfterLockTemporaryName);
  return {};
}

void ReleaseTheRunsLocks(ListFile& list, dos::File& temporaryName) {
  if (temporaryName.handle != dos::File::kClosed) {
    dos::CloseFile(temporaryName);
    StopOnIoError(kAfterReleaseTemporaryNameLock);
  }
  if (list.file.handle != dos::File::kClosed) {
    dos::CloseFile(list.file);
    StopOnIoError(kAfterReleaseListLock);
  }
}

// Whether the list named through a symbolic link was opened through one that the run may follow
// to it: a link swapped in before the open, by an account that may not lead the run there, is not.
bool OpenedThroughAFollowedLink(const ListFile& list, const system::FileSystem::Status& open) {
  system::FileSystem::Status link;
  return list.links == system::FileSystem::Links::kRefuse ||
         (dos::InspectEntry(list.path.CString(), system::FileSystem::Links::kRefuse, link) &&
          link.kind == system::FileSystem::Kind::kSymbolicLink &&
          system::MayFollowLink(link.owner, open.owner));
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
  StopOnIoError(kAfterCloseRemovedTemporary);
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

// The mark beside a list that the run is about to rewrite, so that a run from any directory finds
// a list that an unfinished run may have left half-written: "FILES.BBS.descfix-unfinished".
struct UnfinishedMark {
  system::PathName path{""};
  dos::File file;
  // Whether its directory is the temporary file's, whose entries are synced together.
  bool besideTheTemporaryFile = false;
};

system::PathName MarkPathOf(const system::PathName& listPath) {
  system::PathName mark(listPath.View());
  mark.Append(kUnfinishedMarkSuffix);
  return mark;
}

// Made before the backup, in the list's directory, where the backup is put: the backup's entry
// is synced with the mark's before the list is first written. Until the copy back begins
// the list is whole, and the mark goes at every end. The message that refuses the list when the
// mark cannot be made; empty once it is.
Refusal LeaveMark(UnfinishedMark& mark, const ListFile& list) {
  mark.path = MarkPathOf(list.path);
  if (dos::CreateNewFile(mark.file, mark.path.CString(),
                         {system::FileSystem::Creation::Kind::kPrivate, {}}) ==
      dos::Made::kNameTaken) {
    return ListRefusal(kLeftHalfWritten);
  }
  if (dos::TakeIoError() != 0) {
    return WholeRefusal(Text(kErrorMakingBackup), dos::IoErrorCause().error);
  }
  DiscardAtTheEnd(mark.file, mark.path.CString());
  const system::PathName listDirectory = system::DirectoryOf(list.path.View());
  mark.besideTheTemporaryFile = dos::SameFile(listDirectory.CString(), kTemporaryFileDirectory);
  return {};
}

// The message that refuses a list beside which an unfinished run left its mark; empty when none.
Refusal MarkFault(const ListFile& list) {
  return dos::EntryExists(MarkPathOf(list.path).CString()) ? ListRefusal(kLeftHalfWritten)
                                                           : Refusal();
}

// The message that refuses the run, and a check's every list, over a leftover temporary file.
Refusal LeftFromAnUnfinishedRun() {
  return WholeRefusal(Text(kTemporaryFileName) + Text(kLeftFromAnUnfinishedRun));
}

// The message that refuses the run where the current directory cannot take the temporary file;
// empty when it can.
Refusal RoomFault() {
  return dos::MayCreateIn(kTemporaryFileDirectory)
             ? Refusal()
             : WholeRefusal(Text(kTemporaryFileName) + Text(kCannotBeMadeHere), dos::LastFailure());
}

// Once the list is whole again: gone, through its open file, and gone from the disk once
// `putOnDisk` or the temporary file's removal is put there.
void RemoveMark(UnfinishedMark& mark, bool putOnDisk) {
  if (mark.file.handle == dos::File::kClosed) {
    return;
  }
  KeepAtTheEnd(mark.file);
  dos::DeleteFile(mark.file, mark.path.CString());
  StopOnIoError(kAfterRemoveMark);
  dos::CloseFile(mark.file);
  StopOnIoError(kAfterCloseMark);
  if (putOnDisk) {
    dos::PutEntryOnDisk(mark.path.CString());
    StopOnIoError(kAfterSyncMarkRemoval);
  }
}

// A list that changed since its backup was made holds text that neither the backup nor the
// converted list has: a board that added an upload, an editor that saved it. One whose name
// leads elsewhere now is not the list that was named.
bool ChangedSince(const ListFile& list, const system::FileSystem::Status& before) {
  system::FileSystem::Status now;
  return !dos::LookAtOpenFile(list.file, now) || now.size != before.size ||
         now.modified != before.modified || !list.StillNamed();
}

// From here until the list is whole again the temporary file may be the one copy of the converted
// text: synced before the list is first written, and left where the list is not whole. A
// stop that comes meanwhile waits until the list is whole and the temporary file is gone. The
// message that refuses the list when it is whole but not converted; empty once it is converted.
// A list that is not whole ends the run.
Refusal CopyBackConverted(Conversion& run, const ListFile& list, std::string_view ListName,
                          Backup& backup, UnfinishedMark& mark) {
  const Refusal changed = ListRefusal(kChangedDuringTheRun);
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  dos::PutOnDisk(temporary, kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporary);
  if (ChangedSince(list, backup.list)) {
    RemoveTemporary(run);
    return changed;
  }
  KeepAtTheEnd(temporary.Underlying());
  KeepAtTheEnd(mark.file);
  const system::StopsHeld held;
  const CopiedBack copied = CopyBack(temporary, temporary.HandedOver(), list, backup);
  if (copied == CopiedBack::kFailed) {
    RefuseRun(kNoticeRow, ListName, WholeRefusal(Text(kCopyBackNotRestored), dos::LastFailure()));
  }
  // The backup and the converted text stay on the disk beside a list that may hold neither.
  if (copied == CopiedBack::kOverwritten) {
    RefuseRun(kNoticeRow, ListName, ListRefusal(kChangedAfterItWasWritten));
  }
  // The list is whole: the mark goes first, so that a leftover temporary file is all that a failed
  // removal can leave, and stops the next run.
  RemoveMark(mark, !mark.besideTheTemporaryFile);
  DeleteTemporary(run);
  // Gone from the disk, so that a power cut cannot bring it back to stop the next run; its
  // blocks are freed only then, out of the way of what the disk must hold.
  dos::PutEntryOnDisk(kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporaryRemoval);
  CloseRemovedTemporary(run);
  switch (copied) {
    case CopiedBack::kChanged:
      return changed;
    case CopiedBack::kRestored:
      return WholeRefusal(Text(kCopyBackRestored), system::error_number::kNoSpace);
    case CopiedBack::kConverted:
    case CopiedBack::kFailed:
    case CopiedBack::kOverwritten:
      break;
  }
  return {};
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
  if (!dos::LookAtOpenFile(list.file, open) || open.kind != system::FileSystem::Kind::kRegular) {
    return ListRefusal(kNotARegularFile);
  }
  if (!list.StillNamed() || !OpenedThroughAFollowedLink(list, open)) {
    return ListRefusal(kChangedDuringTheRun);
  }
  // Its owner meant a list that lets nobody write it to stay as it is.
  return (open.permissions & 0222) == 0 ? ListRefusal(kIsReadOnly) : Refusal();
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

Leftover LeftTemporaryFile() {
  system::FileSystem::Status left;
  if (!dos::InspectEntry(kTemporaryFileName, system::FileSystem::Links::kRefuse, left)) {
    return Leftover::kNone;
  }
  // The temporary file of a run at work is that run's, and its list is refused in its turn.
  dos::File lock;
  if (dos::TakeLock(lock, kTemporaryFileDirectory) == dos::Locked::kByAnother) {
    return Leftover::kNone;
  }
  StopOnIoError(kAfterLockForTheLeftover);
  dos::CloseFile(lock);
  StopOnIoError(kAfterReleaseLookAtTheLeftover);
  return left.kind == system::FileSystem::Kind::kRegular ? Leftover::kRegularFile
                                                         : Leftover::kOther;
}

void RefuseLeftTemporaryFile() {
  const Leftover left = LeftTemporaryFile();
  if (left == Leftover::kNone) {
    return;
  }
  ShowTitle();
  // Anything but a regular file there is no run's: the temporary file cannot be made over it.
  if (left == Leftover::kOther) {
    EndRun(RunTimeError{dos::dos_code::kAccessDenied, kAfterLookAtLeftTemporary});
  }
  RefuseRun(kRefusalRow, {}, LeftFromAnUnfinishedRun());
}

Refusal TemporaryFileFault() {
  switch (LeftTemporaryFile()) {
    case Leftover::kRegularFile:
      return LeftFromAnUnfinishedRun();
    case Leftover::kOther:
      return WholeRefusal(Text(kTemporaryFileName) + Text(kCannotBeMadeHere));
    case Leftover::kNone:
      break;
  }
  return RoomFault();
}

Refusal ForeseenRefusal(const ListFile& list) {
  if (Refusal fault = MarkFault(list); !fault.IsEmpty()) {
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

ListEnd ConvertList(const char* argument, FilesOfTheRun& files, bool keepDate) {
  ShowTitle();
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}};
  const std::string_view ListName = argument;
  if (dos::SameFile(list.path.CString(), kTemporaryFileName)) {
    return Refused(kRefusalRow, ListName, ListRefusal(kIsTheTemporaryFile));
  }
  if (const Refusal fault = ListFileFault(list.path); !fault.IsEmpty()) {
    return Refused(kRefusalRow, ListName, fault);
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
    refusal = MarkFault(list);
  }
  if (refusal.IsEmpty()) {
    if (const Surveyed surveyed = SurveyList(list.file); surveyed.unchanged) {
      return LeaveAlone(list, temporaryName, surveyed.lines, argument, files);
    }
  }
  UnfinishedMark mark;
  if (refusal.IsEmpty()) {
    refusal = LeaveMark(mark, list);
  }
  Backup backup;
  TextEndWatch watch;
  if (refusal.IsEmpty()) {
    switch (MakeBackup(list, ListName, backup, watch)) {
      case BackupMade::kYes:
        break;
      case BackupMade::kFailed:
        refusal = WholeRefusal(Text(kErrorMakingBackup), dos::LastFailure());
        break;
      case BackupMade::kRefused:
        refusal = watch.WhatRefuses();
        break;
    }
  }
  // The list is read only through the file that was copied, and only while its name leads there.
  if (refusal.IsEmpty() && !list.StillNamed()) {
    CloseBackup(backup);
    refusal = ListRefusal(kChangedDuringTheRun);
  }
  if (!refusal.IsEmpty()) {
    RemoveMark(mark, true);
    ReleaseTheRunsLocks(list, temporaryName);
    return Refused(kRefusalRow, ListName, refusal);
  }

  Conversion run;
  dos::ReopenTextInput(run.list, list.file);
  StopOnIoError(kAfterOpenList);
  CreateTemporary(run);
  ShowProcessingRows(ListName);
  refusal = ConvertLines(run);
  dos::CloseTextInput(run.list);
  StopOnIoError(kAfterCloseList);
  if (refusal.IsEmpty()) {
    dos::FinishTextOutput(run.temporary);
    StopOnIoError(kAfterCloseTemporary);
    refusal = CopyBackConverted(run, list, ListName, backup, mark);
  } else {
    RemoveTemporary(run);
  }
  RemoveMark(mark, true);
  if (refusal.IsEmpty()) {
    if (keepDate) {
      dos::KeepModified(list.file, backup.list.modified);
    }
    screen::ShowMessage(kMessageColumn, kNoticeRow, ClosingNotice(run));
  }
  CloseBackup(backup);
  ReleaseTheRunsLocks(list, temporaryName);
  if (!refusal.IsEmpty()) {
    return Refused(kNoticeRow, ListName, refusal);
  }
  files.AddConverted(argument, backup);
  return {ListEnd::Outcome::kChanged, run.LineCount.Value(), run.RewrittenCount};
}

}  // namespace descfix
