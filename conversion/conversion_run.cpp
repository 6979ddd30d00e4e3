#include "conversion/conversion_run.h"

#include <cstdint>

#include "conversion/convert_line.h"
#include "conversion/information_request.h"
#include "conversion/list_faults.h"
#include "conversion/text_lines.h"
#include "filesafety/backup.h"
#include "filesafety/copy_file_blocks.h"
#include "filesafety/refusal.h"
#include "filesafety/run_end.h"
#include "platform/console.h"
#include "platform/file_services.h"
#include "platform/interruption.h"
#include "platform/path_name.h"
#include "platform/text_file.h"
#include "support/decimal_counter.h"
#include "support/screen_writer.h"
#include "support/text_utilities.h"

namespace descfix {
namespace {

constexpr std::uint8_t kSuccessStatus = 0;

constexpr std::uint16_t kSegment = 0x0001;
constexpr CodeLocation kAfterOpenList{kSegment, 0x0010};
constexpr CodeLocation kAfterCreateTemporary{kSegment, 0x0020};
constexpr CodeLocation kAfterAtTextEnd{kSegment, 0x0030};
constexpr CodeLocation kAfterReadLine{kSegment, 0x0040};
constexpr CodeLocation kAfterWriteLine{kSegment, 0x0050};
constexpr CodeLocation kAfterCloseList{kSegment, 0x0060};
constexpr CodeLocation kAfterCloseTemporary{kSegment, 0x0070};
constexpr CodeLocation kAfterDeleteTemporary{kSegment, 0x0080};
constexpr CodeLocation kAfterLockList{kSegment, 0x00B0};
constexpr CodeLocation kAfterLockTemporaryName{kSegment, 0x00C0};
constexpr CodeLocation kAfterReleaseLocks{kSegment, 0x00D0};

constexpr std::uint8_t kCountColumn = 21;

const Text kTitle("DESCFIX - Rewrites File list to properly wrap under ProBoard(tm)");

struct RunLocks {
  platform::File list;
  platform::File temporaryName;
};

// Two runs must never interleave: one on the same list, from any directory, or one that would
// share the temporary file's name in this directory.
void HoldTheRunsLocks(RunLocks& locks, const platform::PathName& listPath, const Text& ListName) {
  if (platform::TakeLock(locks.list, listPath.CString()) == platform::Locked::kByAnother) {
    RefuseRun(5, ListName + Text(" is in use by another run!"));
  }
  StopOnIoError(kAfterLockList);
  if (platform::TakeLock(locks.temporaryName, kTemporaryFileDirectory) ==
      platform::Locked::kByAnother) {
    RefuseRun(5, Text(kTemporaryFileName) + Text(" is in use by another run!"));
  }
  StopOnIoError(kAfterLockTemporaryName);
}

void ReleaseTheRunsLocks(RunLocks& locks) {
  platform::CloseFile(locks.temporaryName);
  StopOnIoError(kAfterReleaseLocks);
  platform::CloseFile(locks.list);
  StopOnIoError(kAfterReleaseLocks);
}

Text Counted(std::uint32_t count, const char* singular, const char* plural) {
  return IntToText(count) + Text(count == 1 ? singular : plural);
}

struct Conversion {
  platform::TextInput list;
  platform::TextOutput temporary;
  DecimalCounter LineCount;
  std::uint32_t RewrittenCount = 0;
};

void CloseBoth(Conversion& run) {
  platform::CloseTextInput(run.list);
  StopOnIoError(kAfterCloseList);
  platform::CloseTextOutput(run.temporary);
  StopOnIoError(kAfterCloseTemporary);
}

void DeleteTemporary() {
  platform::DeleteFile(kTemporaryFileName);
  StopOnIoError(kAfterDeleteTemporary);
}

// A list that the line model cannot carry over whole is left as it is.
[[noreturn]] void RefuseList(Conversion& run, const Text& message) {
  CloseBoth(run);
  DeleteTemporary();
  RefuseRun(11, message);
}

void ConvertLines(Conversion& run, const Text& ListName) {
  for (;;) {
    const bool atEnd = AtTextEnd(run.list);
    StopOnIoError(kAfterAtTextEnd);
    if (atEnd) {
      if (const Text fault = EndFault(run.list, ListName); !fault.IsEmpty()) {
        RefuseList(run, fault);
      }
      return;
    }
    const LineRead line = ReadTextLine(run.list);
    StopOnIoError(kAfterReadLine);
    const std::size_t changed = run.LineCount.Increment();
    ShowChangedDigits(run.LineCount, changed);
    if (line.cut) {
      RefuseList(run, LongLineFault(run.list, ListName, run.LineCount.Value()));
    }
    if (ConvertLine(line.text, run.temporary)) {
      ++run.RewrittenCount;
    }
    StopOnIoError(kAfterWriteLine);
  }
}

// A list that changed since its backup was made holds text that neither the backup nor the
// converted list has: a board that added an upload, an editor that saved it.
bool ChangedSince(const platform::PathName& listPath, const platform::FileSystem::Status& before) {
  platform::FileSystem::Status now;
  return !platform::InspectEntry(listPath.CString(), platform::FileSystem::Links::kFollow, now) ||
         now.identity != before.identity || now.size != before.size ||
         now.modified != before.modified;
}

enum class CopiedBack { kConverted, kRestored, kFailed };

// A stop that comes while the list is being rewritten waits until it is whole again: converted,
// or, when the converted list did not fit, its own text from the backup.
CopiedBack CopyBack(const platform::PathName& listPath, const Backup& backup) {
  const platform::StopsHeld held;
  const CopyResult copied = CopyFileBlocks(kTemporaryFileName, listPath.CString());
  if (copied == CopyDone) {
    return CopiedBack::kConverted;
  }
  // Written in place, the list still has the room its own text took.
  if (copied == CopyShortWrite &&
      CopyFileBlocks(backup.path.CString(), listPath.CString()) == CopyDone) {
    return CopiedBack::kRestored;
  }
  return CopiedBack::kFailed;
}

Text ClosingNotice(const Conversion& run) {
  return Text(" Finished: ") + Counted(run.LineCount.Value(), " line read, ", " lines read, ") +
         IntToText(run.RewrittenCount) + Text(" rewritten.");
}

}  // namespace

void ShowTitle() {
  platform::ClearScreen();
  ShowMessage(2, 3, kTitle);
}

void ShowProcessingRows(const Text& ListName) {
  ShowMessage(2, 8, Text(" Processing File: ") + ListName);
  ShowMessage(2, 9, Text(" Processing Line: "));
}

// Most lines change the count's last digit alone, and the digits that did not change are already
// on the screen.
void ShowChangedDigits(const DecimalCounter& count, std::size_t changed) {
  const std::size_t unchanged = count.DigitCount() - changed;
  ShowMessage(static_cast<std::uint8_t>(kCountColumn + unchanged), 9, count.LastDigits(changed));
}

void ShowUsage() {
  ShowTitle();
  ShowMessage(2, 5, Text(kUsageLine));
  EndRun(kSuccessStatus);
}

void ConvertList(std::string_view argument) {
  ShowTitle();
  const platform::PathName listPath(argument);
  const Text ListName = UpperText(Text(argument));
  if (platform::SameFile(listPath.CString(), kTemporaryFileName)) {
    RefuseRun(5, ListName + Text(" is the temporary file!"));
  }
  RefuseUnlessListFile(listPath, ListName);
  RunLocks locks;
  HoldTheRunsLocks(locks, listPath, ListName);
  const Backup backup = MakeBackup(listPath, ListName);

  Conversion run;
  platform::OpenTextInput(run.list, listPath.CString());
  StopOnIoError(kAfterOpenList);
  platform::CreateTextOutput(run.temporary, kTemporaryFileName);
  StopOnIoError(kAfterCreateTemporary);
  ShowProcessingRows(ListName);
  ConvertLines(run, ListName);
  CloseBoth(run);

  if (ChangedSince(listPath, backup.list)) {
    DeleteTemporary();
    RefuseRun(11, ListName + Text(" changed during the run.. list not rewritten!"));
  }
  switch (CopyBack(listPath, backup)) {
    case CopiedBack::kConverted:
      break;
    case CopiedBack::kRestored:
      RefuseRun(11, Text("Error Copying TempFile.. list restored from .BAK file!"));
    case CopiedBack::kFailed:
      RefuseRun(11, Text("Error Copying TempFile.. Restore .BAK file!"));
  }
  DeleteTemporary();
  ShowMessage(2, 11, ClosingNotice(run));
  ReleaseTheRunsLocks(locks);
}

}  // namespace descfix
