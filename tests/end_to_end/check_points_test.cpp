// Every check point of the run is reached by a failure at one exact call, and the run-time error
// report names it: a file operation that fails through the file system's seam, or a request for
// memory that finds none. Where the end of the run is checked in full, its screen and the files
// it leaves are as that point requires.
#include "tables/check_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/faulty_memory.h"
#include "testing/journal_files.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"
#include "testing/seam_fault.h"

namespace descfix {
namespace {

using testing::BackupLeft;
using testing::Call;
using testing::CallFault;
using testing::CallOn;
using testing::FaultyFileSystem;
using testing::FaultyMemory;
using testing::FilesLeft;
using testing::ListLeft;
using testing::TemporaryLeft;

const std::string kList = "FILES.BBS";
const std::string kBackup = "FILES.BAK";
const std::string kBackupCopy = "FILES.BAK.descfix-*";
const std::string kTemporary = "DESCFIX.$$$";
const std::string kMark = "FILES.BBS.descfix-unfinished";
// The lock on the temporary file's name is taken on its directory.
const std::string kTemporaryNameLock = ".";

// The steps of a run that a call on one of its files comes after, where the run makes that call
// more than once. A conversion: the backup's copy is made, the backup takes its name, the
// conversion makes the temporary file, the copy back begins to rewrite the list where it stands,
// the converted list is on the disk, and the list is given its own text again from the backup.
const CallOn kBackupBegun = {Call::kCreate, kBackupCopy};
const CallOn kBackupNamed = {Call::kRename, kBackup};
const CallOn kConversionBegun = {Call::kCreate, kTemporary};
const CallOn kCopyBackBegun = {Call::kRewriteInPlace, kList};
const CallOn kListSynced = {Call::kSync, kList};
const CallOn kRestoreBegun = {Call::kDuplicate, kBackup};
// The room the list's copies need is known just before the backup.
const CallOn kRoomKnown = {Call::kRoomOn, "."};
// A check: the count reads the list through a handle of its own and closes it, then the diff
// through another.
const CallOn kCountClosed = {Call::kClose, kList};
const CallOn kDiffClosed = {Call::kClose, kList};

// A read or write of a large file that comes once the first buffer is through.
constexpr std::uint64_t kPastTheFirstBuffer = dos::BlockFile::kBufferSize;

// More than a read and a write of the file layer, with the first read's end inside a line, and
// the end mark after the last line: a read comes inside a line and one past the mark, and the
// copies and the converted text take two transfers each.
std::string MarkedList() {
  return testing::LargeList() + "\x1A";
}
// Lone CRs, which become CR LF: the converted list is longer, and the list is made that long.
const std::string kGrowingList = "A.ZIP\r - a\rB.ZIP\r";

struct Faults {
  FaultyFileSystem& files;
  FaultyMemory& memory;
  testing::ScratchDirectory& work;
};

// How the run leaves its output, its screen and its files, for a fault whose end is checked in
// full.
struct RunEnd {
  // A conversion's screen; a check's is not compared.
  std::optional<testing::RunScreen> screen{};
  FilesLeft left{};
  // Whether a check's diff was put out in full before the report: once a close after it fails.
  bool diffPutOut = false;
};

// A request for memory that finds none: the run's first, or its first once the run has come to
// the call `after` names.
struct NoMemory {
  std::optional<testing::Target> after{};
};

struct Reach {
  std::string name;
  CodeLocation point;
  std::string code;
  // The call that fails, whose file and error the report's line below the screen names; none
  // where memory runs out, or where what is made ready before the run reaches the point.
  std::optional<CallFault> fails{};
  std::optional<NoMemory> noMemory{};
  // What else is made ready before the run.
  std::function<void(Faults&)> arrange{};
  std::vector<std::string> arguments = {kList};
  std::string list = MarkedList();
  // The point reached once more from another place that runs its code: the copy back copies as
  // the backup does. The point's other row is the one that counts for it.
  bool reachedAgain = false;
  std::optional<RunEnd> end{};
  friend std::ostream& operator<<(std::ostream& out, const Reach& r) { return out << r.name; }
};

std::string Shown(CodeLocation point) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", point.segment, point.offset);
  return text;
}

const std::vector<std::string> kCheck = {"--check", kList};
// A failed check leaves the list as it is, and makes nothing beside it.
const RunEnd kCheckLeavesTheList = {.left = {.backup = BackupLeft::kAbsent}};
const RunEnd kCheckPutOutItsDiff = {.left = {.backup = BackupLeft::kAbsent}, .diffPutOut = true};

// The count shown once every line of the large list has been read.
const std::string kEveryLine = std::to_string(testing::kLargeListLines);

// The lines read whole from the first buffer of the list.
std::string LinesInTheFirstRead() {
  return std::to_string(dos::BlockFile::kBufferSize / testing::kLineSize);
}

// The line during whose writing the converted output first overflows its buffer.
std::string LineThatFillsTheOutput() {
  const std::string converted = testing::Converted(MarkedList());
  std::size_t line = 0;
  for (std::size_t end = converted.find("\r\n"); end != std::string::npos;
       end = converted.find("\r\n", end + 2)) {
    ++line;
    if (end + 2 > dos::BlockFile::kBufferSize) {
      break;
    }
  }
  return std::to_string(line);
}

// The screens of a run over FILES.BBS that ended before it showed anything of the list, before
// its conversion began, and once it had read `lineCount` lines, with `notice` below.
const testing::RunScreen kTitleAlone = {};
const testing::RunScreen kBeforeTheConversion = {.list = kList, .processing = false};
testing::RunScreen Processed(const std::string& lineCount, const std::string& notice = "") {
  return {.list = kList, .lineCount = lineCount, .notice = notice};
}

// The board appends a line as the copy back begins to write, where the system keeps no writer
// out; the list is then given its own text again from the backup.
void UploadAsTheCopyBackBegins(Faults& faults) {
  faults.files.FailAt({Call::kKeepOutWriters, kList}, EACCES);
  const std::string listPath = faults.work.Path(kList);
  faults.files.BeforeCall({Call::kWrite, kList}, [listPath] {
    testing::WriteBytes(listPath, testing::ReadBytes(listPath) + "NEWFILE.ZIP  Uploaded\r\n");
  });
}

// The converted text does not fit the disk as the copy back writes it, and the list is given its
// own text again.
void DiskFullAtTheCopyBack(Faults& faults) {
  faults.files.FailAt({Call::kWrite, kList}, ENOSPC);
}

// No writer can be kept out of the list as it is rewritten, and what it holds is read back.
void NoWriterKeptOut(Faults& faults) {
  faults.files.FailAt({Call::kKeepOutWriters, kList}, EACCES);
}

// Something that is not a regular file stands at the temporary file's name before the run.
void DirectoryAtTheTemporaryName(Faults& faults) {
  std::filesystem::create_directory(faults.work.Path(kTemporary));
}

void TemporaryFileLeftOver(Faults& faults) {
  testing::WriteBytes(faults.work.Path(kTemporary), "");
}

void BackupRefused(Faults& faults) {
  faults.files.FailAt({Call::kCreate, kBackupCopy}, EACCES);
}

// The system copies the backup and the copy back itself, as Linux does.
void LetTheSystemCopy(Faults& faults) {
  faults.files.LetCopyRangeThrough();
}

// A run cut off in its copy back left FILES.BBS half-written, with its journal and backup.
void LeftHalfWritten(Faults& faults) {
  const std::string list = testing::ReadBytes(faults.work.Path(kList));
  testing::WriteBytes(faults.work.Path(kBackup), list);
  testing::LeaveJournal(faults.work.Root());
  testing::WriteBytes(faults.work.Path(kList), testing::Converted(list).substr(0, 1000));
}

// The same, cut by a power cut that kept the list's length: a part of the new text, and the rest
// of the old.
void LeftHalfWrittenAtItsLength(Faults& faults) {
  const std::string list = testing::ReadBytes(faults.work.Path(kList));
  testing::WriteBytes(faults.work.Path(kBackup), list);
  testing::LeaveJournal(faults.work.Root());
  testing::WriteBytes(faults.work.Path(kList),
                      testing::Converted(list).substr(0, 1000) + list.substr(1000));
}

void FileOfNames(Faults& faults) {
  testing::WriteBytes(faults.work.Path("AREAS.TXT"), kList + "\n");
}

namespace cp = check_point;

const std::vector<Reach>& EveryReach() {
  static const std::vector<Reach> reaches = {
      // The conversion: its locks, the list and the temporary file from the open to the removal.
      {.name = "LockList",
       .point = cp::conversion::kAfterLockList,
       .code = "162",
       .fails = CallFault{.at = {Call::kLock, kList}},
       .end = RunEnd{.screen = kTitleAlone, .left = {.backup = BackupLeft::kAbsent}}},
      {.name = "LockTemporaryName",
       .point = cp::conversion::kAfterLockTemporaryName,
       .code = "162",
       .fails = CallFault{.at = {Call::kLock, kTemporaryNameLock}},
       .end = RunEnd{.screen = kTitleAlone, .left = {.backup = BackupLeft::kAbsent}}},
      // The list is opened once, for its lock; the look through it before the backup and the
      // backup's copy read it through handles of their own, and the conversion, once the backup
      // has its name, through another.
      {.name = "OpenList",
       .point = cp::conversion::kAfterOpenList,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kDuplicate, .path = kList, .after = {kBackupNamed}}},
       .end = RunEnd{.screen = kBeforeTheConversion}},
      {.name = "CreateTemporary",
       .point = cp::conversion::kAfterCreateTemporary,
       .code = "162",
       .fails = CallFault{.at = {Call::kCreate, kTemporary}},
       .end = RunEnd{.screen = kBeforeTheConversion}},
      // The conversion's reads of the list, once it has made the temporary file: its first, then
      // the one past the first buffer, which reads the rest of the line the first cut.
      {.name = "ReadAtTextEnd",
       .point = cp::conversion::kAfterAtTextEnd,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .after = {kConversionBegun}}},
       .end = RunEnd{.screen = Processed("")}},
      {.name = "ReadInsideALine",
       .point = cp::conversion::kAfterReadLine,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead,
                                 .path = kList,
                                 .from = kPastTheFirstBuffer,
                                 .after = {kConversionBegun}}},
       .end = RunEnd{.screen = Processed(LinesInTheFirstRead())}},
      {.name = "WriteLine",
       .point = cp::conversion::kAfterWriteLine,
       .code = "160",
       .fails = CallFault{.at = {Call::kWrite, kTemporary}},
       .end = RunEnd{.screen = Processed(LineThatFillsTheOutput())}},
      {.name = "CloseList",
       .point = cp::conversion::kAfterCloseList,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kConversionBegun}}},
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      // The converted large list's last write.
      {.name = "FinishTemporary",
       .point = cp::conversion::kAfterCloseTemporary,
       .code = "160",
       .fails =
           CallFault{.at = {.call = Call::kWrite, .path = kTemporary, .from = kPastTheFirstBuffer}},
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      {.name = "DeleteTemporary",
       .point = cp::conversion::kAfterDeleteTemporary,
       .code = "162",
       .fails = CallFault{.at = {Call::kRemove, kTemporary}},
       .end =
           RunEnd{.screen = Processed(kEveryLine),
                  .left = {.list = ListLeft::kConverted, .temporary = TemporaryLeft::kComplete}}},
      // The copy back reads the temporary file through an open file of its own, closed first.
      {.name = "CloseConvertedCopy",
       .point = cp::copy_back::kAfterCloseConvertedCopy,
       .code = "162",
       .fails = CallFault{.at = {Call::kClose, kTemporary}}},
      // The next run reads a journal that a cut run left, sums a list of its backup's length to
      // find whether it holds its own text, reads the recorded backup for its sum, and compares
      // the list with the backup and its conversion.
      {.name = "ReadJournal",
       .point = cp::conversion::kAfterReadJournal,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kMark}},
       .arrange = LeftHalfWritten},
      {.name = "SumTheList",
       .point = cp::conversion::kAfterSumTheList,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kList}},
       .arrange = LeftHalfWrittenAtItsLength},
      {.name = "ReadRecordedBackup",
       .point = cp::conversion::kAfterReadRecordedBackup,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kBackup}},
       .arrange = LeftHalfWritten},
      {.name = "CompareWithTheBackup",
       .point = cp::conversion::kAfterCompareWithTheBackup,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kList}},
       .arrange = LeftHalfWritten},
      // A temporary file that a run cut off left is removed before any list is touched.
      {.name = "ClearLeftTemporary",
       .point = cp::conversion::kAfterClearLeftTemporary,
       .code = "162",
       .fails = CallFault{.at = {Call::kRemove, kTemporary}},
       .arrange = TemporaryFileLeftOver},
      // The summary grows as a missing list is refused, when its turn comes once the list before
      // it is converted and its temporary file gone; the run looked at it once before, as it
      // keyed its lists.
      {.name = "GrowTheSummary",
       .point = cp::conversion::kAfterGrowingTheSummary,
       .code = "203",
       .noMemory = NoMemory{.after = testing::Target{.call = Call::kInspect,
                                                     .path = "MISSING.BBS",
                                                     .after = {{Call::kRemove, kTemporary}}}},
       .arguments = {kList, "MISSING.BBS"}},
      // The file of names is read into memory a byte at a time, from its first.
      {.name = "GrowTheNames",
       .point = cp::conversion::kAfterGrowingTheNames,
       .code = "203",
       .noMemory = NoMemory{},
       .arrange = FileOfNames,
       .arguments = {"--files-from=AREAS.TXT"}},
      // The copy of a whole file, as the backup is made. A backup that cannot be made closes the
      // list it was to copy: the close once the copy was to be made.
      {.name = "CloseOnRefusal",
       .point = cp::copy::kAfterCloseOnRefusal,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kBackupBegun}}},
       .arrange = BackupRefused,
       .end = RunEnd{.screen = kBeforeTheConversion, .left = {.backup = BackupLeft::kAbsent}}},
      // The backup's copy reads the list once the copy is made.
      {.name = "CopyRead",
       .point = cp::copy::kAfterRead,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .after = {kBackupBegun}}},
       .end = RunEnd{.screen = kBeforeTheConversion, .left = {.backup = BackupLeft::kAbsent}}},
      {.name = "CopyWrite",
       .point = cp::copy::kAfterWrite,
       .code = "160",
       .fails = CallFault{.at = {Call::kWrite, kBackupCopy}},
       .end = RunEnd{.screen = kBeforeTheConversion, .left = {.backup = BackupLeft::kAbsent}}},
      {.name = "CopyFlush",
       .point = cp::copy::kAfterFlush,
       .code = "160",
       .fails =
           CallFault{
               .at = {.call = Call::kWrite, .path = kBackupCopy, .from = kPastTheFirstBuffer}}},
      {.name = "CopySourceClose",
       .point = cp::copy::kAfterSourceClose,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kBackupBegun}}}},
      // The system copies the list itself where it can, and a watch then reads the copy.
      {.name = "CopyWithinTheSystem",
       .point = cp::copy::kAfterCopyWithinTheSystem,
       .code = "160",
       .fails = CallFault{.at = {Call::kCopyRange, kBackupCopy}},
       .end = RunEnd{.screen = kBeforeTheConversion, .left = {.backup = BackupLeft::kAbsent}}},
      {.name = "ReadToWatch",
       .point = cp::copy::kAfterReadToWatch,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kBackupCopy}},
       .arrange = LetTheSystemCopy,
       .end = RunEnd{.screen = kBeforeTheConversion, .left = {.backup = BackupLeft::kAbsent}}},
      // A copy that the watch refuses, of a list with Unix line ends, is closed unnamed.
      {.name = "CopyDestinationClose",
       .point = cp::copy::kAfterDestinationClose,
       .code = "162",
       .fails = CallFault{.at = {Call::kClose, kBackupCopy}},
       .list = "A.ZIP\n - a\n"},
      // The copy back copies the temporary file over the list as the backup is copied.
      {.name = "CopyBackRead",
       .point = cp::copy::kAfterRead,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kTemporary}},
       .reachedAgain = true,
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      {.name = "CopyBackWrite",
       .point = cp::copy::kAfterWrite,
       .code = "160",
       .fails = CallFault{.at = {Call::kWrite, kList}},
       .reachedAgain = true,
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      // The check: the count's reads, then the diff's.
      // The list is opened once; the count and the diff read it through handles of their own.
      {.name = "CopyBackWithinTheSystem",
       .point = cp::copy::kAfterCopyWithinTheSystem,
       .code = "160",
       .fails = CallFault{.at = {Call::kCopyRange, kList}},
       .reachedAgain = true,
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      {.name = "CheckOpenListOnce",
       .point = cp::check::kAfterOpenListOnce,
       .code = "162",
       .fails = CallFault{.at = {Call::kOpen, kList}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckOpenList",
       .point = cp::check::kAfterOpenList,
       .code = "162",
       .fails = CallFault{.at = {Call::kDuplicate, kList}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckReadAtTextEnd",
       .point = cp::check::kAfterAtTextEnd,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kList}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckReadInsideALine",
       .point = cp::check::kAfterReadLine,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .from = kPastTheFirstBuffer}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      // The rest of a line longer than a text is read to its end for the rule, past the first
      // buffer.
      {.name = "CheckReadRestOfALine",
       .point = cp::check::kAfterReadRestOfLine,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .from = kPastTheFirstBuffer}},
       .arguments = kCheck,
       .list = std::string(100000, 'A') + "\r\n"},
      {.name = "CheckReadPastTheEndMark",
       .point = cp::list_end::kAfterReadPastTextEnd,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .from = MarkedList().size()}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckCloseList",
       .point = cp::check::kAfterCloseList,
       .code = "162",
       .fails = CallFault{.at = {Call::kClose, kList}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckOpenForTheDiff",
       .point = cp::check::kAfterOpenForTheDiff,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kDuplicate, .path = kList, .after = {kCountClosed}}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckReadForTheDiff",
       .point = cp::check::kAfterReadForTheDiff,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kList, .after = {kCountClosed}}},
       .arguments = kCheck,
       .end = kCheckLeavesTheList},
      {.name = "CheckCloseForTheDiff",
       .point = cp::check::kAfterCloseForTheDiff,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kCountClosed}}},
       .arguments = kCheck,
       .end = kCheckPutOutItsDiff},
      {.name = "CheckCloseOpenedList",
       .point = cp::check::kAfterCloseOpenedList,
       .code = "162",
       .fails =
           CallFault{
               .at = {.call = Call::kClose, .path = kList, .after = {kCountClosed, kDiffClosed}}},
       .arguments = kCheck,
       .end = kCheckPutOutItsDiff},
      // The looks at the open list before its backup: is it a regular file, is it still the file
      // its name leads to, what room its copies need, and its status for the backup.
      {.name = "ListStatus",
       .point = cp::backup::kAfterListStatus,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kInspectOpen, .path = kList, .after = {kRoomKnown}}},
       .end = RunEnd{.screen = kTitleAlone, .left = {.backup = BackupLeft::kAbsent}}},
      // The files of the run grow once the list is converted and its temporary file gone; the
      // run's first request keys its lists.
      {.name = "GrowTheFiles",
       .point = cp::backup::kAfterGrowingTheFiles,
       .code = "203",
       .noMemory = NoMemory{.after = testing::Target{Call::kRemove, kTemporary}}},
      {.name = "KeyTheLists",
       .point = cp::backup::kAfterKeyingTheLists,
       .code = "203",
       .noMemory = NoMemory{}},
      // The copy back, and the restore of a list that grew meanwhile.
      // A device's failure while the list grows is a write fault; the converted text is kept.
      {.name = "ExtendList",
       .point = cp::copy_back::kAfterExtend,
       .code = "160",
       .fails = CallFault{.at = {Call::kExtend, kList}},
       .list = kGrowingList,
       .end = RunEnd{.screen = Processed("3")}},
      {.name = "RewindTemporary",
       .point = cp::copy_back::kAfterRewind,
       .code = "162",
       .fails = CallFault{.at = {Call::kSeek, kTemporary}},
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      {.name = "CloseListCopiedBack",
       .point = cp::copy_back::kAfterListClose,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kCopyBackBegun}}},
       .end = RunEnd{.screen = Processed(kEveryLine),
                     .left = {.list = ListLeft::kConverted, .markLeft = true}}},
      // A failed sync of the converted list gives it its own text back before the report.
      {.name = "SyncList",
       .point = cp::copy_back::kAfterSyncList,
       .code = "160",
       .fails = CallFault{.at = {Call::kSync, kList}},
       .end = RunEnd{.screen = Processed(kEveryLine)}},
      {.name = "RewindBackup",
       .point = cp::copy_back::kAfterRewindBackup,
       .code = "162",
       .fails = CallFault{.at = {Call::kSeek, kBackup}},
       .arrange = UploadAsTheCopyBackBegins},
      // Once the copy back has begun, the list's own handle goes back to its start to take its
      // text again.
      {.name = "RewindListToRestore",
       .point = cp::copy_back::kAfterRewindListToRestore,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kSeek, .path = kList, .after = {kCopyBackBegun}}},
       .arrange = UploadAsTheCopyBackBegins},
      // Once the list has its own text again, it goes to the bytes appended past that text.
      {.name = "MoveAppended",
       .point = cp::copy_back::kAfterMovingAppended,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kSeek,
                                 .path = kList,
                                 .from = MarkedList().size(),
                                 .after = {kCopyBackBegun}}},
       .arrange = UploadAsTheCopyBackBegins},
      // The converted text does not fit, and the list is given its own text from the backup.
      {.name = "CloseRestored",
       .point = cp::copy_back::kAfterRestoredClose,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kRestoreBegun}}},
       .arrange = DiskFullAtTheCopyBack},
      // Without a writer kept out the list is read back once it is synced: the handle the read-back
      // reads it through is rewound first.
      {.name = "RewindToCompare",
       .point = cp::copy_back::kAfterRewindToCompare,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kSeek, .path = kList, .after = {kCopyBackBegun}}},
       .arrange = NoWriterKeptOut},
      // The look through the list before anything is written for it.
      {.name = "SurveyOpen",
       .point = cp::survey::kAfterOpenForTheSurvey,
       .code = "162",
       .fails = CallFault{.at = {Call::kDuplicate, kList}}},
      {.name = "SurveyRead",
       .point = cp::survey::kAfterReadForTheSurvey,
       .code = "161",
       .fails = CallFault{.at = {Call::kRead, kList}}},
      {.name = "SurveyClose",
       .point = cp::survey::kAfterCloseForTheSurvey,
       .code = "162",
       .fails = CallFault{.at = {Call::kClose, kList}}},
      // The look at a leftover temporary file gives up its lock on the directory again.
      {.name = "ReleaseLookAtTheLeftover",
       .point = cp::conversion::kAfterReleaseLookAtTheLeftover,
       .code = "162",
       .fails = CallFault{.at = {Call::kClose, kTemporaryNameLock}},
       .arrange = TemporaryFileLeftOver},
      // The look at a leftover temporary file takes the lock on its directory first.
      {.name = "LockForTheLeftover",
       .point = cp::conversion::kAfterLockForTheLeftover,
       .code = "162",
       .fails = CallFault{.at = {Call::kLock, kTemporaryNameLock}},
       .arrange = TemporaryFileLeftOver},
      // Anything but a regular file left at the temporary file's name.
      {.name = "LookAtLeftTemporary",
       .point = cp::conversion::kAfterLookAtLeftTemporary,
       .code = "005",
       .arrange = DirectoryAtTheTemporaryName},
      // The mark beside the list: removed once the list is whole, and that put on the disk apart
      // from the temporary file's removal where the list is refused.
      {.name = "RemoveMark",
       .point = cp::conversion::kAfterRemoveMark,
       .code = "162",
       .fails = CallFault{.at = {Call::kRemove, kMark}}},
      {.name = "ReadToCompare",
       .point = cp::copy_back::kAfterReadToCompare,
       .code = "161",
       .fails = CallFault{.at = {.call = Call::kRead, .path = kTemporary, .after = {kListSynced}}},
       .arrange = NoWriterKeptOut,
       .list = "A.ZIP\r\n - a\r\n"},
      // The read-back's own open file of the list, the first closed once the list is synced.
      {.name = "CloseCompared",
       .point = cp::copy_back::kAfterCloseCompared,
       .code = "162",
       .fails = CallFault{.at = {.call = Call::kClose, .path = kList, .after = {kListSynced}}},
       .arrange = NoWriterKeptOut},
  };
  return reaches;
}

TEST(CheckPointTest, EveryPointIsReachedOnce) {
  for (const CodeLocation point : check_point::kEveryCheckPoint) {
    const auto reaching = std::count_if(
        EveryReach().begin(), EveryReach().end(),
        [&](const Reach& reach) { return reach.point == point && !reach.reachedAgain; });
    EXPECT_EQ(reaching, 1) << Shown(point);
  }
  for (const Reach& reach : EveryReach()) {
    EXPECT_NE(std::find(check_point::kEveryCheckPoint.begin(), check_point::kEveryCheckPoint.end(),
                        reach.point),
              check_point::kEveryCheckPoint.end())
        << reach.name;
  }
}

class ReachedCheckPointTest : public ::testing::TestWithParam<Reach> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(ReachedCheckPointTest, EndsTheRunWithItsReport) {
  const Reach& reach = GetParam();
  testing::ScratchDirectory work;
  testing::WriteBytes(work.Path(kList), reach.list);
  FaultyFileSystem files;
  FaultyMemory memory;
  Faults faults{files, memory, work};
  if (reach.fails) {
    testing::PutFault(files, *reach.fails);
  }
  if (reach.noMemory && reach.noMemory->after) {
    files.BeforeCall(*reach.noMemory->after, [&memory] { memory.RunOutAtTheNext(); });
  } else if (reach.noMemory) {
    memory.RunOutAtTheNext();
  }
  if (reach.arrange) {
    reach.arrange(faults);
  }
  const system::ScopedReplacement<system::Memory> scope(memory);
  const testing::ProgramResult result = testing::RunInProcess(reach.arguments, work.Root(), files);
  EXPECT_EQ(result.status, std::stoi(reach.code)) << result.standardError;
  // A conversion's report ends its standard output; a check's goes to standard error, where it
  // lands on the first row, above the screen, so that the check's diff, which a patch may be
  // fed, never carries it.
  const bool check = reach.arguments.front() == "--check";
  const std::string report = testing::Report(reach.code, Shown(reach.point));
  const std::string& out = result.standardOutput;
  const std::string err = testing::WithTheCopysNameHidden(result.standardError);
  if (check) {
    EXPECT_EQ(err.rfind(report, 0), 0u) << err.substr(0, 200);
  } else {
    EXPECT_TRUE(out.size() >= report.size() && out.substr(out.size() - report.size()) == report)
        << out.substr(out.size() > 200 ? out.size() - 200 : 0);
  }
  // A run-time error names the file whose call failed, and why, last on standard error.
  const std::string failed =
      reach.fails ? testing::FailedCallLine(reach.fails->at.path, reach.fails->error) : "";
  EXPECT_TRUE(err.size() >= failed.size() && err.substr(err.size() - failed.size()) == failed)
      << err.substr(err.size() > 200 ? err.size() - 200 : 0);
  if (check) {
    EXPECT_EQ(out.find("Runtime error"), std::string::npos);
  }
  if (reach.end) {
    if (reach.end->diffPutOut) {
      EXPECT_EQ(out.rfind("--- FILES.BBS\t\n", 0), 0u);
    } else {
      EXPECT_EQ(out, check ? "" : report);
    }
    if (reach.end->screen) {
      EXPECT_EQ(err, testing::ExpectedScreen(*reach.end->screen) + failed);
    }
    testing::ExpectFilesLeft(work, reach.list, reach.end->left);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCheckPoint, ReachedCheckPointTest, ::testing::ValuesIn(EveryReach()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
