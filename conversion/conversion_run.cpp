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

namespace descfix {
namespace {

using namespace check_point::conversion;

struct RunLocks {
  dos::File list;
  dos::File temporaryName;
};

// Two runs must never interleave: one on the same list, from any directory, or one that would
// share the temporary file's name in this directory. The message that refuses the list when
// another run holds one of them; empty once both are held.
Text HoldTheRunsLocks(RunLocks& locks, const system::PathName& listPath, const Text& ListName) {
  if (dos::TakeLock(locks.list, listPath.CString()) == dos::Locked::kByAnother) {
    return ListName + Text(kInUseByAnotherRun);
  }
  StopOnIoError(kAfterLockList);
  if (dos::TakeLock(locks.temporaryName, kTemporaryFileDirectory) == dos::Locked::kByAnother) {
    return Text(kTemporaryFileName) + Text(kInUseByAnotherRun);
  }
  StopOnIoError(kAfterLockTemporaryName);
  return Text();
}

void ReleaseTheRunsLocks(RunLocks& locks) {
  if (locks.temporaryName.handle != dos::File::kClosed) {
    dos::CloseFile(locks.temporaryName);
    StopOnIoError(kAfterReleaseTemporaryNameLock);
  }
  if (locks.list.handle != dos::File::kClosed) {
    dos::CloseFile(locks.list);
    StopOnIoError(kAfterReleaseListLock);
  }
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
// converted list has: a board that added an upload, an editor that saved it.
bool ChangedSince(const system::PathName& listPath, const system::FileSystem::Status& before) {
  system::FileSystem::Status now;
  return !dos::InspectEntry(listPath.CString(), system::FileSystem::Links::kFollow, now) ||
         now.identity != before.identity || now.size != before.size ||
         now.modified != before.modified;
}

// From here until the list is whole again the temporary file may be the one copy of the converted
// text: on the disk before the list is first written, and left where the list is not whole. A
// stop that comes meanwhile waits until the list is whole and the temporary file is gone. The
// message that refuses the list when it is whole but not converted; empty once it is converted.
// A list that is not whole ends the run.
Text CopyBackConverted(Conversion& run, const system::PathName& listPath, const Text& ListName,
                       const Backup& backup) {
  const Text changed = ListName + Text(kChangedDuringTheRun);
  dos::BlockFile& temporary = dos::WrittenFile(run.temporary);
  dos::PutOnDisk(temporary, kTemporaryFileName);
  StopOnIoError(kAfterSyncTemporary);
  if (ChangedSince(listPath, backup.list)) {
    RemoveTemporary(run);
    return changed;
  }
  DiscardAtTheEnd(nullptr);
  const system::StopsHeld held;
  const CopiedBack copied = CopyBack(temporary, temporary.HandedOver(), listPath, backup);
  if (copied == CopiedBack::kFailed) {
    RefuseRun(kNoticeRow, Text(kCopyBackNotRestored));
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
      break;
  }
  return Text();
}

Text ClosingNotice(const Conversion& run) {
  return Text(kFinished) + LinesRead(run.LineCount.Value()) + IntToText(run.RewrittenCount) +
         Text(kRewritten);
}

}  // namespace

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
  const system::PathName listPath(argument);
  const Text ListName = UpperText(Text(argument));
  if (dos::SameFile(listPath.CString(), kTemporaryFileName)) {
    return Refused(kRefusalRow, ListName + Text(kIsTheTemporaryFile));
  }
  if (const Text fault = ListFileFault(listPath, ListName); !fault.IsEmpty()) {
    return Refused(kRefusalRow, fault);
  }
  RunLocks locks;
  Text refusal = HoldTheRunsLocks(locks, listPath, ListName);
  Backup backup{system::PathName(""), {}, {}};
  if (refusal.IsEmpty()) {
    refusal = files.ConflictWith(argument);
  }
  if (refusal.IsEmpty() && !MakeBackup(listPath, ListName, backup)) {
    refusal = Text(kErrorMakingBackup);
  }
  if (!refusal.IsEmpty()) {
    ReleaseTheRunsLocks(locks);
    return Refused(kRefusalRow, refusal);
  }

  Conversion run;
  dos::OpenTextInput(run.list, listPath.CString());
  StopOnIoError(kAfterOpenList);
  CreateTemporary(run);
  ShowProcessingRows(ListName);
  refusal = ConvertLines(run, ListName);
  dos::CloseTextInput(run.list);
  StopOnIoError(kAfterCloseList);
  if (refusal.IsEmpty()) {
    dos::FinishTextOutput(run.temporary);
    StopOnIoError(kAfterCloseTemporary);
    refusal = CopyBackConverted(run, listPath, ListName, backup);
  } else {
    RemoveTemporary(run);
  }
  if (refusal.IsEmpty()) {
    screen::ShowMessage(kMessageColumn, kNoticeRow, ClosingNotice(run));
  }
  ReleaseTheRunsLocks(locks);
  if (!refusal.IsEmpty()) {
    return Refused(kNoticeRow, refusal);
  }
  files.AddConverted(argument, backup);
  return Text();
}

}  // namespace descfix
