#include "conversion/conversion_run.h"

#include <cstdint>

#include "conversion/convert_line.h"
#include "conversion/information_request.h"
#include "conversion/list_faults.h"
#include "conversion/list_walk.h"
#include "conversion/text_lines.h"
#include "dos/file_services.h"
#include "dos/text_file.h"
#include "filesafety/backup.h"
#include "filesafety/check_points.h"
#include "filesafety/copy_back.h"
#include "filesafety/copy_file_blocks.h"
#include "filesafety/exit_statuses.h"
#include "filesafety/refusal.h"
#include "filesafety/run_end.h"
#include "filesafety/screen_messages.h"
#include "filesafety/screen_rows.h"
#include "screen/console.h"
#include "screen/screen_writer.h"
#include "support/decimal_counter.h"
#include "support/text_utilities.h"
#include "system/interruption.h"
#include "system/path_name.h"
#include "system/process.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

// Two runs must never interleave: one on the same list, from any directory, or one that would
// share the temporary file's name in this directory. The list's lock is taken on its one open
// file, which the run uses from then on. The message that refuses the list when another run
// holds one of them, or when its name no longer leads to the file it led to at the first look;
// empty once both are held.
Text HoldTheRunsLocks(ListFile& list, dos::File& temporaryName, const Text& ListName) {
  switch (dos::TakeLock(list.file, list.path.CString(), list.links)) {
    case dos::Locked::kByAnother:
      return ListName + Text(kInUseByAnotherRun);
    case dos::Locked::kGone:
      return ListName + Text(kChangedDuringTheRun);
    case dos::Locked::kYes:
      break;
  }
  StopOnIoError(kAfterLockList);
  if (dos::TakeLock(temporaryName, kTemporaryFileDirectory) == dos::Locked::kByAnother) {
    return Text(kTemporaryFileName) + Text(kInUseByAnotherRun);
  }
  StopOnIoError(kAfterLockTemporaryName);
  return Text();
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
Text Refused(std::uint8_t row, const Text& message) {
  RefuseList(row, message);
  return message;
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
  DiscardAtTheEnd(&dos::WrittenFile(run.temporary), kTemporaryFileName);
}

// Removed through the file the run wrote, whatever another has put at its name meanwhile.
void RemoveTemporary(Conversion& run) {
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  DiscardAtTheEnd(nullptr);
  dos::DeleteBlockFile(temporary, kTemporaryFileName);
  StopOnIoError(kAfterDeleteTemporary);
  dos::CloseBlockFile(temporary);
  StopOnIoError(kAfterCloseRemovedTemporary);
}

// The message that refuses a list that the line model cannot carry over whole, which is left as
// it is; empty once every line is converted.
Text ConvertLines(Conversion& run, const Text& ListName) {
  return WalkList(run.list, ListName, run.LineCount, {kAfterAtTextEnd, kAfterReadLine},
                  [&](const LineRead& line) {
                    if (ConvertLine(line, run.list, run.temporary)) {
                      ++run.RewrittenCount;
                    }
                    StopOnIoError(kAfterWriteLine);
                  });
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
// text: on the disk before the list is first written, and left where the list is not whole. A
// stop that comes meanwhile waits until the list is whole and the temporary file is gone. The
// message that refuses the list when it is whole but not converted; empty once it is converted.
// A list that is not whole ends the run.
Text CopyBackConverted(Conversion& run, const ListFile& list, const Text& ListName,
                       Backup& backup) {
  const Text changed = ListName + Text(kChangedDuringTheRun);
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  dos::PutOnDisk(temporary, kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporary);
  if (ChangedSince(list, backup.list)) {
    RemoveTemporary(run);
    return changed;
  }
  DiscardAtTheEnd(nullptr);
  const system::StopsHeld held;
  const CopiedBack copied = CopyBack(temporary, temporary.HandedOver(), list, backup);
  if (copied == CopiedBack::kFailed) {
    RefuseRun(kNoticeRow, Text(kCopyBackNotRestored));
  }
  // The backup and the converted text stay on the disk beside a list that may hold neither.
  if (copied == CopiedBack::kOverwritten) {
    RefuseRun(kNoticeRow, ListName + Text(kChangedAfterItWasWritten));
  }
  RemoveTemporary(run);
  // Gone from the disk, so that a power cut cannot bring it back to stop the next run.
  dos::PutEntryOnDisk(kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporaryRemoval);
  switch (copied) {
    case CopiedBack::kChanged:
      return changed;
    case CopiedBack::kRestored:
      return Text(kCopyBackRestored);
    case CopiedBack::kConverted:
    case CopiedBack::kFailed:
    case CopiedBack::kOverwritten:
      break;
  }
  return Text();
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

Text OpenListFault(const ListFile& list, const Text& ListName) {
  system::FileSystem::Status open;
  if (!dos::LookAtOpenFile(list.file, open) || open.kind != system::FileSystem::Kind::kRegular) {
    return ListName + Text(kNotARegularFile);
  }
  return list.StillNamed() && OpenedThroughAFollowedLink(list, open)
             ? Text()
             : ListName + Text(kChangedDuringTheRun);
}

void ShowTitle() {
  screen::ClearScreen();
  screen::ShowMessage(kMessageColumn, kTitleRow, Text(kTitleText));
}

void ShowProcessingRows(const Text& ListName) {
  screen::ShowMessage(kMessageColumn, kFileRow, Text(kProcessingFile) + ListName);
  screen::ShowMessage(kMessageColumn, kLineRow, Text(kProcessingLine));
}

void RefuseLeftTemporaryFile(std::span<const char* const> lists) {
  // A list named so is refused in its turn as the temporary file itself.
  for (const char* list : lists) {
    if (dos::SameFile(list, kTemporaryFileName)) {
      return;
    }
  }
  system::FileSystem::Status left;
  if (!dos::InspectEntry(kTemporaryFileName, system::FileSystem::Links::kRefuse, left) ||
      left.kind != system::FileSystem::Kind::kRegular || (left.permissions & 0222) == 0 ||
      !left.ofThisAccount) {
    return;
  }
  // The temporary file of a run at work is that run's, and its list is refused in its turn.
  dos::File lock;
  if (dos::TakeLock(lock, kTemporaryFileDirectory) == dos::Locked::kByAnother) {
    return;
  }
  StopOnIoError(kAfterLockTemporaryName);
  ShowTitle();
  RefuseRun(kRefusalRow, Text(kTemporaryFileName) + Text(kLeftFromAnUnfinishedRun));
}

void ShowUsage() {
  ShowTitle();
  screen::ShowMessage(kMessageColumn, kRefusalRow, Text(kUsageLine));
  EndRun(kSuccessStatus);
}

Text ConvertList(const char* argument, FilesOfTheRun& files) {
  ShowTitle();
  ListFile list{system::PathName(argument), system::FileSystem::Links::kRefuse, {}};
  const Text ListName = UpperText(Text(argument));
  if (dos::SameFile(list.path.CString(), kTemporaryFileName)) {
    return Refused(kRefusalRow, ListName + Text(kIsTheTemporaryFile));
  }
  if (const Text fault = ListFileFault(list.path, ListName); !fault.IsEmpty()) {
    return Refused(kRefusalRow, fault);
  }
  list.links = HowTheListIsNamed(list.path);
  dos::File temporaryName;
  Text refusal = HoldTheRunsLocks(list, temporaryName, ListName);
  if (refusal.IsEmpty()) {
    refusal = OpenListFault(list, ListName);
  }
  if (refusal.IsEmpty()) {
    refusal = files.ConflictWith(argument);
  }
  Backup backup;
  if (refusal.IsEmpty() && !MakeBackup(list, ListName, backup)) {
    refusal = Text(kErrorMakingBackup);
  }
  // The list is read only through the file that was copied, and only while its name leads there.
  if (refusal.IsEmpty() && !list.StillNamed()) {
    CloseBackup(backup);
    refusal = ListName + Text(kChangedDuringTheRun);
  }
  if (!refusal.IsEmpty()) {
    ReleaseTheRunsLocks(list, temporaryName);
    return Refused(kRefusalRow, refusal);
  }

  Conversion run;
  dos::ReopenTextInput(run.list, list.file);
  StopOnIoError(kAfterOpenList);
  CreateTemporary(run);
  ShowProcessingRows(ListName);
  refusal = ConvertLines(run, ListName);
  dos::CloseTextInput(run.list);
  StopOnIoError(kAfterCloseList);
  if (refusal.IsEmpty()) {
    dos::FinishTextOutput(run.temporary);
    StopOnIoError(kAfterCloseTemporary);
    refusal = CopyBackConverted(run, list, ListName, backup);
  } else {
    RemoveTemporary(run);
  }
  if (refusal.IsEmpty()) {
    screen::ShowMessage(kMessageColumn, kNoticeRow, ClosingNotice(run));
  }
  CloseBackup(backup);
  ReleaseTheRunsLocks(list, temporaryName);
  if (!refusal.IsEmpty()) {
    return Refused(kNoticeRow, refusal);
  }
  files.AddConverted(argument, backup);
  return Text();
}

}  // namespace descfix
