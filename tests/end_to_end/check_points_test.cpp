// Every check point of the run is reached by a failure at one exact call, and the run-time error
// report names it: a file operation that fails through the file system's seam, or a request for
// memory that finds none.
#include "tables/check_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/faulty_file_system.h"
#include "testing/faulty_memory.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

using testing::Call;
using testing::FaultyFileSystem;
using testing::FaultyMemory;

const std::string kList = "FILES.BBS";
const std::string kBackup = "FILES.BAK";
const std::string kBackupCopy = "FILES.BAK.descfix-*";
const std::string kTemporary = "DESCFIX.$$$";
const std::string kMark = "FILES.BBS.descfix-unfinished";
// The lock on the temporary file's name is taken on its directory.
const std::string kTemporaryNameLock = ".";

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

struct Reach {
  std::string name;
  CodeLocation point;
  std::string code;
  std::vector<std::string> arguments;
  std::string list;
  std::function<void(Faults&)> arrange;
  // The file of the call that fails and its error, which the report's line below the screen
  // names; none for a request for memory.
  std::string failedFile;
  int error = 0;
  friend std::ostream& operator<<(std::ostream& out, const Reach& r) { return out << r.name; }
};

std::string Shown(CodeLocation point) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", point.segment, point.offset);
  return text;
}

// The `nth` call of `call` on `path` fails with `error` in a conversion of `list`.
Reach CallFails(std::string name, CodeLocation point, std::string code, Call call, int nth,
                std::string path, int error = EIO, std::string list = MarkedList()) {
  return {std::move(name),
          point,
          std::move(code),
          {kList},
          std::move(list),
          [=](Faults& faults) { faults.files.FailAt(call, nth, error, path); },
          path,
          error};
}

// The same in a check of the list.
Reach CheckCallFails(std::string name, CodeLocation point, std::string code, Call call, int nth) {
  Reach reach = CallFails(std::move(name), point, std::move(code), call, nth, kList);
  reach.arguments = {"--check", kList};
  return reach;
}

// The `nth` request for memory finds none, in a run over `arguments` of which only FILES.BBS
// exists.
Reach MemoryRunsOut(std::string name, CodeLocation point, int nth,
                    std::vector<std::string> arguments) {
  return {std::move(name),
          point,
          "203",
          std::move(arguments),
          MarkedList(),
          [=](Faults& faults) { faults.memory.FailAt(nth); },
          "",
          0};
}

// `reach` over another list.
Reach WithList(Reach reach, std::string list) {
  reach.list = std::move(list);
  return reach;
}

// `reach` with more faults arranged beside its own.
Reach AlsoArranging(Reach reach, std::function<void(Faults&)> more) {
  reach.arrange = [own = std::move(reach.arrange), more = std::move(more)](Faults& faults) {
    own(faults);
    more(faults);
  };
  return reach;
}

// The board appends a line as the copy back begins to write, where the system keeps no writer
// out; the list is then given its own text again from the backup, and the `nth` call of `call`
// on `path` fails in that.
Reach RestoreCallFails(std::string name, CodeLocation point, Call call, int nth, std::string path) {
  return AlsoArranging(
      CallFails(std::move(name), point, "162", call, nth, std::move(path)), [](Faults& faults) {
        faults.files.FailAt(Call::kKeepOutWriters, 1, EACCES, kList);
        const std::string listPath = faults.work.Path(kList);
        faults.files.BeforeCall(Call::kWrite, 1, kList, [listPath] {
          testing::WriteBytes(listPath, testing::ReadBytes(listPath) + "NEWFILE.ZIP  Uploaded\r\n");
        });
      });
}

// The converted text does not fit the disk as the copy back writes it, and the `nth` call of
// `call` on `path` fails as the list is given its own text again.
Reach ShortCopyBackThen(std::string name, CodeLocation point, Call call, int nth,
                        std::string path) {
  return AlsoArranging(CallFails(std::move(name), point, "162", call, nth, std::move(path)),
                       [](Faults& faults) { faults.files.FailAt(Call::kWrite, 1, ENOSPC, kList); });
}

// No writer can be kept out of the list as it is rewritten, and the `nth` call of `call` on
// `path` fails as what it holds is read back.
Reach UnleasedCallFails(std::string name, CodeLocation point, std::string code, Call call, int nth,
                        std::string path, std::string list = MarkedList()) {
  return AlsoArranging(
      CallFails(std::move(name), point, std::move(code), call, nth, std::move(path), EIO,
                std::move(list)),
      [](Faults& faults) { faults.files.FailAt(Call::kKeepOutWriters, 1, EACCES, kList); });
}

// Something that is not a regular file stands at the temporary file's name before the run.
Reach LeftAtTheTemporaryName(std::string name, CodeLocation point) {
  return {std::move(name),
          point,
          "005",
          {kList},
          MarkedList(),
          [](Faults& faults) { std::filesystem::create_directory(faults.work.Path(kTemporary)); },
          "",
          0};
}

// The backup's copy cannot be made, and the close of the list it was to copy fails as well: the
// close after the look through the list's own.
Reach BackupRefusedAndCloseFails(std::string name, CodeLocation point) {
  return AlsoArranging(
      CallFails(std::move(name), point, "162", Call::kClose, 2, kList),
      [](Faults& faults) { faults.files.FailAt(Call::kCreate, 1, EACCES, kBackupCopy); });
}

namespace cp = check_point;

const std::vector<Reach>& EveryReach() {
  static const std::vector<Reach> reaches = {
      // The conversion: its locks, the list and the temporary file from the open to the removal.
      CallFails("LockList", cp::conversion::kAfterLockList, "162", Call::kLock, 1, kList),
      CallFails("LockTemporaryName", cp::conversion::kAfterLockTemporaryName, "162", Call::kLock, 1,
                kTemporaryNameLock),
      // The list is opened once, for its lock; the backup's copy reads it through a second handle
      // first, the conversion through another.
      CallFails("OpenList", cp::conversion::kAfterOpenList, "162", Call::kDuplicate, 3, kList),
      CallFails("CreateTemporary", cp::conversion::kAfterCreateTemporary, "162", Call::kCreate, 1,
                kTemporary),
      // The look through the list before anything is written reads it once, to its first change;
      // the backup's copy three times: twice for its bytes and once for nothing.
      CallFails("ReadAtTextEnd", cp::conversion::kAfterAtTextEnd, "161", Call::kRead, 5, kList),
      CallFails("ReadInsideALine", cp::conversion::kAfterReadLine, "161", Call::kRead, 6, kList),
      CallFails("WriteLine", cp::conversion::kAfterWriteLine, "160", Call::kWrite, 1, kTemporary),
      CallFails("CloseList", cp::conversion::kAfterCloseList, "162", Call::kClose, 3, kList),
      CallFails("FinishTemporary", cp::conversion::kAfterCloseTemporary, "160", Call::kWrite, 2,
                kTemporary),
      CallFails("SyncTemporary", cp::conversion::kAfterSyncTemporary, "160", Call::kSync, 1,
                kTemporary),
      CallFails("DeleteTemporary", cp::conversion::kAfterDeleteTemporary, "162", Call::kRemove, 1,
                kTemporary),
      // The copy back reads the temporary file through an open file of its own, closed first.
      CallFails("CloseConvertedCopy", cp::copy_back::kAfterCloseConvertedCopy, "162", Call::kClose,
                1, kTemporary),
      CallFails("CloseRemovedTemporary", cp::conversion::kAfterCloseRemovedTemporary, "162",
                Call::kClose, 2, kTemporary),
      CallFails("SyncTemporaryRemoval", cp::conversion::kAfterSyncTemporaryRemoval, "160",
                Call::kSyncDirectory, 2, kTemporary),
      // The look before the backup closes the list once, the backup's copy once, the conversion
      // once, the copy back once.
      CallFails("ReleaseListLock", cp::conversion::kAfterReleaseListLock, "162", Call::kClose, 5,
                kList),
      CallFails("ReleaseTemporaryNameLock", cp::conversion::kAfterReleaseTemporaryNameLock, "162",
                Call::kClose, 1, kTemporaryNameLock),
      // The first request keys the lists named, the second keeps the files the run made of
      // FILES.BBS, the third the refusal of the list that is not there.
      MemoryRunsOut("GrowTheSummary", cp::conversion::kAfterGrowingTheSummary, 3,
                    {kList, "MISSING.BBS"}),
      // The file of names is read into memory a byte at a time, from its first.
      AlsoArranging(
          MemoryRunsOut("GrowTheNames", cp::conversion::kAfterGrowingTheNames, 1,
                        {"--files-from=AREAS.TXT"}),
          [](Faults& faults) { testing::WriteBytes(faults.work.Path("AREAS.TXT"), kList + "\n"); }),
      // The copy of a whole file, as the backup is made.
      BackupRefusedAndCloseFails("CloseOnRefusal", cp::copy::kAfterCloseOnRefusal),
      CallFails("CopyRead", cp::copy::kAfterRead, "161", Call::kRead, 2, kList),
      CallFails("CopyWrite", cp::copy::kAfterWrite, "160", Call::kWrite, 1, kBackupCopy),
      CallFails("CopyFlush", cp::copy::kAfterFlush, "160", Call::kWrite, 2, kBackupCopy),
      CallFails("CopySourceClose", cp::copy::kAfterSourceClose, "162", Call::kClose, 2, kList),
      // The copy's handle counts for the backup's name once it has it.
      CallFails("CopyDestinationClose", cp::copy::kAfterDestinationClose, "162", Call::kClose, 1,
                kBackup),
      // The check: the count's reads, then the diff's.
      // The list is opened once; the count and the diff read it through handles of their own.
      CheckCallFails("CheckOpenListOnce", cp::check::kAfterOpenListOnce, "162", Call::kOpen, 1),
      CheckCallFails("CheckOpenList", cp::check::kAfterOpenList, "162", Call::kDuplicate, 1),
      CheckCallFails("CheckReadAtTextEnd", cp::check::kAfterAtTextEnd, "161", Call::kRead, 1),
      CheckCallFails("CheckReadInsideALine", cp::check::kAfterReadLine, "161", Call::kRead, 2),
      // The rest of a line longer than a text is read to its end for the rule, past the first
      // buffer.
      WithList(CheckCallFails("CheckReadRestOfALine", cp::check::kAfterReadRestOfLine, "161",
                              Call::kRead, 2),
               std::string(100000, 'A') + "\r\n"),
      CheckCallFails("CheckReadPastTheEndMark", cp::list_end::kAfterReadPastTextEnd, "161",
                     Call::kRead, 3),
      CheckCallFails("CheckCloseList", cp::check::kAfterCloseList, "162", Call::kClose, 1),
      CheckCallFails("CheckOpenForTheDiff", cp::check::kAfterOpenForTheDiff, "162",
                     Call::kDuplicate, 2),
      CheckCallFails("CheckReadForTheDiff", cp::check::kAfterReadForTheDiff, "161", Call::kRead, 4),
      CheckCallFails("CheckCloseForTheDiff", cp::check::kAfterCloseForTheDiff, "162", Call::kClose,
                     2),
      CheckCallFails("CheckCloseOpenedList", cp::check::kAfterCloseOpenedList, "162", Call::kClose,
                     3),
      // The looks at the open list before its backup: is it a regular file, is it still the file
      // its name leads to.
      CallFails("ListStatus", cp::backup::kAfterListStatus, "162", Call::kInspectOpen, 3, kList),
      MemoryRunsOut("GrowTheFiles", cp::backup::kAfterGrowingTheFiles, 2, {kList}),
      MemoryRunsOut("KeyTheLists", cp::backup::kAfterKeyingTheLists, 1, {kList}),
      // The copy back, and the restore of a list that grew meanwhile.
      CallFails("ExtendList", cp::copy_back::kAfterExtend, "160", Call::kExtend, 1, kList, EIO,
                kGrowingList),
      CallFails("RewindTemporary", cp::copy_back::kAfterRewind, "162", Call::kSeek, 1, kTemporary),
      CallFails("CloseListCopiedBack", cp::copy_back::kAfterListClose, "162", Call::kClose, 4,
                kList),
      RestoreCallFails("RewindBackup", cp::copy_back::kAfterRewindBackup, Call::kSeek, 1, kBackup),
      // The list's own handle goes back to its start to take its text again; the look, the
      // backup's copy and the conversion each went to the start of a handle of their own.
      RestoreCallFails("RewindListToRestore", cp::copy_back::kAfterRewindListToRestore, Call::kSeek,
                       4, kList),
      // The list's second handles are rewound for the backup's copy and the conversion, then the
      // list is rewound for its own text, then for the bytes appended to it.
      RestoreCallFails("MoveAppended", cp::copy_back::kAfterMovingAppended, Call::kSeek, 5, kList),
      // The converted text does not fit, and the list is given its own text from the backup.
      ShortCopyBackThen("RewindBackupToRestore", cp::copy_back::kAfterRewindBackupToRestore,
                        Call::kSeek, 1, kBackup),
      ShortCopyBackThen("CloseRestored", cp::copy_back::kAfterRestoredClose, Call::kClose, 5,
                        kList),
      // Without a writer kept out the list is read back: the list's third rewind, and the
      // temporary file's third read, after the two of its copy.
      UnleasedCallFails("RewindToCompare", cp::copy_back::kAfterRewindToCompare, "162", Call::kSeek,
                        4, kList),
      // The look through the list before anything is written for it.
      CallFails("SurveyOpen", cp::survey::kAfterOpenForTheSurvey, "162", Call::kDuplicate, 1,
                kList),
      CallFails("SurveyRead", cp::survey::kAfterReadForTheSurvey, "161", Call::kRead, 1, kList),
      CallFails("SurveyClose", cp::survey::kAfterCloseForTheSurvey, "162", Call::kClose, 1, kList),
      // The look at a leftover temporary file gives up its lock on the directory again.
      AlsoArranging(
          CallFails("ReleaseLookAtTheLeftover", cp::conversion::kAfterReleaseLookAtTheLeftover,
                    "162", Call::kClose, 1, kTemporaryNameLock),
          [](Faults& faults) { testing::WriteBytes(faults.work.Path(kTemporary), ""); }),
      // The look at a leftover temporary file takes the lock on its directory first.
      AlsoArranging(CallFails("LockForTheLeftover", cp::conversion::kAfterLockForTheLeftover, "162",
                              Call::kLock, 1, kTemporaryNameLock),
                    [](Faults& faults) { testing::WriteBytes(faults.work.Path(kTemporary), ""); }),
      // Anything but a regular file left at the temporary file's name.
      LeftAtTheTemporaryName("LookAtLeftTemporary", cp::conversion::kAfterLookAtLeftTemporary),
      // The mark beside the list: removed once the list is whole, and that put on the disk apart
      // from the temporary file's removal where the list is refused.
      CallFails("RemoveMark", cp::conversion::kAfterRemoveMark, "162", Call::kRemove, 1, kMark),
      CallFails("CloseMark", cp::conversion::kAfterCloseMark, "162", Call::kClose, 1, kMark),
      CallFails("SyncMarkRemoval", cp::conversion::kAfterSyncMarkRemoval, "160",
                Call::kSyncDirectory, 1, kMark, EIO, "A.ZIP\n - b\n"),
      UnleasedCallFails("ReadToCompare", cp::copy_back::kAfterReadToCompare, "161", Call::kRead, 3,
                        kTemporary, "A.ZIP\r\n - a\r\n"),
      // The read-back's own open file of the list closes after those of the look before the
      // backup, the backup's copy and the conversion.
      UnleasedCallFails("CloseCompared", cp::copy_back::kAfterCloseCompared, "162", Call::kClose, 4,
                        kList),
  };
  return reaches;
}

TEST(CheckPointTest, EveryPointIsReachedOnce) {
  for (const CodeLocation point : check_point::kEveryCheckPoint) {
    const auto reaching = std::count_if(EveryReach().begin(), EveryReach().end(),
                                        [&](const Reach& reach) { return reach.point == point; });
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
  reach.arrange(faults);
  const system::ScopedReplacement<system::Memory> scope(memory);
  const testing::ProgramResult result = testing::RunInProcess(reach.arguments, work.Root(), files);
  EXPECT_EQ(result.status, std::stoi(reach.code)) << result.standardError;
  // A check's diff, put out in full before its last close, comes before the report.
  const std::string report = testing::Report(reach.code, Shown(reach.point));
  const std::string& out = result.standardOutput;
  EXPECT_TRUE(out.size() >= report.size() && out.substr(out.size() - report.size()) == report)
      << out.substr(out.size() > 200 ? out.size() - 200 : 0);
  if (reach.error != 0) {
    const std::string line = testing::FailedCallLine(reach.failedFile, reach.error);
    const std::string err = testing::WithTheCopysNameHidden(result.standardError);
    EXPECT_TRUE(err.size() >= line.size() && err.substr(err.size() - line.size()) == line)
        << err.substr(err.size() > 200 ? err.size() - 200 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCheckPoint, ReachedCheckPointTest, ::testing::ValuesIn(EveryReach()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
