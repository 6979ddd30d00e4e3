// Every end of the run leaves the list, its backup and the temporary file as the sysop needs to
// find them. Faults the operating system can make are made for real, on the built program; an
// I/O error at one exact call is put there through the file system seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/text_file.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::Converted;
using testing::FaultyFileSystem;
using testing::kLargeListLines;
using testing::kLargeListSize;
using testing::kLineSize;
using testing::LargeList;
using testing::LoneCrList;
using testing::PlainScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::Report;
using testing::SameBytes;
using testing::Shown;
using testing::VeryLargeList;
using testing::WriteBytes;

using testing::kTitleRow;
const std::string kList = "FILES.BBS";
const std::string kBackup = "FILES.BAK";
const std::string kTemporary = "DESCFIX.$$$";
// The backup in the making, under a name of the run's own beside the backup.
const std::string kBackupCopy = "FILES.BAK.descfix-*";
const std::string kUnfinishedMark = ".descfix-unfinished";
const std::string kCopyBackFailed = " Error Copying TempFile.. Restore .BAK file!";

// The backup copy reads the list first, a buffer at a time and a last read of nothing.
constexpr int kBackupReads = kLargeListSize / dos::BlockFile::kBufferSize + 2;
static_assert(kLargeListSize > dos::BlockFile::kBufferSize &&
              dos::BlockFile::kBufferSize % testing::kLineSize != 0);

// The count shown once every line of the large list has been read.
const std::string kEveryLine = std::to_string(kLargeListLines);

// The lines read whole from the first buffer of the list.
std::string LinesInTheFirstRead() {
  return std::to_string(dos::BlockFile::kBufferSize / kLineSize);
}

// The line during whose writing the converted output first overflows its buffer.
std::string LineThatFillsTheOutput(const std::string& converted) {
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

// The write that hands the last of the converted large list to the file system.
int LastTemporaryWrite() {
  return static_cast<int>(Converted(LargeList()).size() / dos::BlockFile::kBufferSize) + 1;
}

std::map<int, std::string> Rows(const std::string& lineCount = "", bool processing = true) {
  std::map<int, std::string> rows = {{3, kTitleRow},
                                     {6, "  Making Backup: FILES.BBS --> FILES.BAK"}};
  if (processing) {
    rows[8] = "  Processing File: FILES.BBS";
    rows[9] = lineCount.empty() ? "  Processing Line:" : "  Processing Line:  " + lineCount;
  }
  return rows;
}

std::map<int, std::string> With(std::map<int, std::string> rows, int row, const std::string& text) {
  rows[row] = text;
  return rows;
}

class RunFailureTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  std::string Read(const std::string& name) const { return ReadBytes(Path(name)); }
  bool Exists(const std::string& name) const { return testing::Exists(Path(name)); }

  // `failedCall` follows the screen of a run that a failed call ended (FailedCallLine).
  void ExpectEnd(const ProgramResult& result, int status, const std::string& report,
                 const std::map<int, std::string>& rows, const std::string& failedCall = "") {
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.standardOutput, report);
    EXPECT_EQ(result.standardError, PlainScreen(rows) + failedCall);
  }

  testing::ScratchDirectory work_;
};

// --- Faults at one exact call, through the seam -------------------------------------------

enum class ListLeft { kUntouched, kConverted, kEmpty };
enum class BackupLeft { kComplete, kAbsent };
enum class TemporaryLeft { kAbsent, kComplete };

struct SeamCase {
  std::string name;
  Call call;
  int nth;
  std::string path;
  int error;
  int status;
  std::string report;
  std::map<int, std::string> rows;
  ListLeft list;
  BackupLeft backup;
  TemporaryLeft temporary;
  // Whether the mark beside a list that may not be whole is left.
  bool markLeft = false;
  friend std::ostream& operator<<(std::ostream& out, const SeamCase& c) { return out << c.name; }
};

class SeamFaultTest : public RunFailureTest, public ::testing::WithParamInterface<SeamCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(SeamFaultTest, LeavesTheFilesAsTheEndRequires) {
  const SeamCase& c = GetParam();
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(c.call, c.nth, c.error, c.path);
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.standardOutput, c.report);
  // A run-time error names the file whose call failed, and why.
  const std::string failed = c.report.empty() ? "" : testing::FailedCallLine(c.path, c.error);
  EXPECT_EQ(testing::WithTheCopysNameHidden(result.standardError), PlainScreen(c.rows) + failed);

  const std::map<ListLeft, std::string> lists = {{ListLeft::kUntouched, list},
                                                 {ListLeft::kConverted, Converted(list)},
                                                 {ListLeft::kEmpty, ""}};
  EXPECT_TRUE(SameBytes(Read(kList), lists.at(c.list)));
  if (c.backup == BackupLeft::kComplete) {
    EXPECT_TRUE(SameBytes(Read(kBackup), list));
  } else {
    EXPECT_FALSE(Exists(kBackup));
  }
  // The backup in the making never outlives the run.
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()).size(),
            1u + (c.backup == BackupLeft::kComplete) + (c.temporary != TemporaryLeft::kAbsent) +
                c.markLeft);
  EXPECT_EQ(Exists(kList + kUnfinishedMark), c.markLeft);
  switch (c.temporary) {
    case TemporaryLeft::kAbsent:
      EXPECT_FALSE(Exists(kTemporary));
      break;
    case TemporaryLeft::kComplete:
      EXPECT_TRUE(SameBytes(Read(kTemporary), Converted(list)));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCheckedCall, SeamFaultTest,
    ::testing::Values(
        // The backup copy: a read or a write of the list's copy fails.
        // The look through the list before anything is written reads it once first.
        SeamCase{"BackupRead", Call::kRead, 2, kList, EIO, 161, Report("161", "0002:0020"),
                 Rows("", false), ListLeft::kUntouched, BackupLeft::kAbsent,
                 TemporaryLeft::kAbsent},
        SeamCase{"BackupWrite", Call::kWrite, 1, kBackupCopy, EIO, 160, Report("160", "0002:0030"),
                 Rows("", false), ListLeft::kUntouched, BackupLeft::kAbsent,
                 TemporaryLeft::kAbsent},
        // The conversion: opening its own handle to the list, reading, writing and closing.
        SeamCase{"OpenList", Call::kDuplicate, 3, kList, EIO, 162, Report("162", "0001:0010"),
                 Rows("", false), ListLeft::kUntouched, BackupLeft::kComplete,
                 TemporaryLeft::kAbsent},
        SeamCase{"CreateTemporary", Call::kCreate, 1, kTemporary, EIO, 162,
                 Report("162", "0001:0020"), Rows("", false), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"ReadAtTextEnd", Call::kRead, kBackupReads + 2, kList, EIO, 161,
                 Report("161", "0001:0030"), Rows(), ListLeft::kUntouched, BackupLeft::kComplete,
                 TemporaryLeft::kAbsent},
        SeamCase{"ReadInsideALine", Call::kRead, kBackupReads + 3, kList, EIO, 161,
                 Report("161", "0001:0040"), Rows(LinesInTheFirstRead()), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"WriteLine", Call::kWrite, 1, kTemporary, EIO, 160, Report("160", "0001:0050"),
                 Rows(LineThatFillsTheOutput(Converted(LargeList()))), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"CloseList", Call::kClose, 3, kList, EIO, 162, Report("162", "0001:0060"),
                 Rows(kEveryLine), ListLeft::kUntouched, BackupLeft::kComplete,
                 TemporaryLeft::kAbsent},
        SeamCase{"FinishTemporary", Call::kWrite, LastTemporaryWrite(), kTemporary, EIO, 160,
                 Report("160", "0001:0070"), Rows(kEveryLine), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"SyncTemporary", Call::kSync, 1, kTemporary, EIO, 160, Report("160", "0001:00F0"),
                 Rows(kEveryLine), ListLeft::kUntouched, BackupLeft::kComplete,
                 TemporaryLeft::kAbsent},
        // The copy back over the list.
        SeamCase{"CopyBackRewind", Call::kSeek, 1, kTemporary, EIO, 162, Report("162", "0006:0020"),
                 Rows(kEveryLine), ListLeft::kEmpty, BackupLeft::kComplete,
                 TemporaryLeft::kComplete, true},
        SeamCase{"CopyBackRead", Call::kRead, 1, kTemporary, EIO, 161, Report("161", "0002:0020"),
                 Rows(kEveryLine), ListLeft::kEmpty, BackupLeft::kComplete,
                 TemporaryLeft::kComplete, true},
        SeamCase{"CopyBackWrite", Call::kWrite, 1, kList, EIO, 160, Report("160", "0002:0030"),
                 Rows(kEveryLine), ListLeft::kEmpty, BackupLeft::kComplete,
                 TemporaryLeft::kComplete, true},
        SeamCase{"CopyBackListClose", Call::kClose, 4, kList, EIO, 162, Report("162", "0006:0030"),
                 Rows(kEveryLine), ListLeft::kConverted, BackupLeft::kComplete,
                 TemporaryLeft::kComplete, true},
        // A writer kept out of the list may have come in once the system's time for it ran out.
        SeamCase{
            "WriterMayHaveComeIn", Call::kWritersKeptOut, 1, kList, EWOULDBLOCK, 1, "",
            With(Rows(kEveryLine), 11, " FILES.BBS changed during the run.. list not rewritten!"),
            ListLeft::kUntouched, BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"CopyBackNotCreated", Call::kRewriteInPlace, 1, kList, EACCES, 1, "",
                 With(Rows(kEveryLine), 11, kCopyBackFailed), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kComplete, true},
        // Putting the backup and the rewritten list on the disk for good.
        SeamCase{"BackupSync", Call::kSync, 1, kBackupCopy, EIO, 1, "",
                 With(Rows("", false), 5, " Error Making Backup!"), ListLeft::kUntouched,
                 BackupLeft::kAbsent, TemporaryLeft::kAbsent},
        SeamCase{"BackupNamed", Call::kRename, 1, kBackup, EIO, 1, "",
                 With(Rows("", false), 5, " Error Making Backup!"), ListLeft::kUntouched,
                 BackupLeft::kAbsent, TemporaryLeft::kAbsent},
        // The looks at the open list before its backup: is it a regular file, is it still the
        // file its name leads to, and its status for the backup.
        SeamCase{"ListStatusBeforeTheBackup", Call::kInspectOpen, 3, kList, EIO, 162,
                 Report("162", "0005:0010"), Rows("", false), ListLeft::kUntouched,
                 BackupLeft::kAbsent, TemporaryLeft::kAbsent},
        SeamCase{"BackupDirectorySync", Call::kSyncDirectory, 1, kBackup, EIO, 1, "",
                 With(Rows("", false), 5, " Error Making Backup!"), ListLeft::kUntouched,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"CopyBackSync", Call::kSync, 1, kList, EIO, 1, "",
                 With(Rows(kEveryLine), 11, kCopyBackFailed), ListLeft::kConverted,
                 BackupLeft::kComplete, TemporaryLeft::kComplete, true},
        SeamCase{
            "CopyBackOutOfRoomAtTheSync", Call::kSync, 1, kList, ENOSPC, 1, "",
            With(Rows(kEveryLine), 11, " Error Copying TempFile.. list restored from .BAK file!"),
            ListLeft::kUntouched, BackupLeft::kComplete, TemporaryLeft::kAbsent},
        // The locks, before anything is made.
        SeamCase{"LockList",
                 Call::kLock,
                 1,
                 kList,
                 EIO,
                 162,
                 Report("162", "0001:00B0"),
                 {{3, kTitleRow}},
                 ListLeft::kUntouched,
                 BackupLeft::kAbsent,
                 TemporaryLeft::kAbsent},
        // The lock on the temporary file's name is taken on its directory.
        SeamCase{"LockTemporaryName",
                 Call::kLock,
                 1,
                 ".",
                 EIO,
                 162,
                 Report("162", "0001:00C0"),
                 {{3, kTitleRow}},
                 ListLeft::kUntouched,
                 BackupLeft::kAbsent,
                 TemporaryLeft::kAbsent},
        // The clean-up.
        // The list's lock is let go once the closing notice is shown.
        SeamCase{"ReleaseListLock", Call::kClose, 5, kList, EIO, 162, Report("162", "0001:00D0"),
                 With(Rows(kEveryLine), 11, "  Finished: 3000 lines read, 1500 rewritten."),
                 ListLeft::kConverted, BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"DeleteTemporary", Call::kRemove, 1, kTemporary, EIO, 162,
                 Report("162", "0001:0080"), Rows(kEveryLine), ListLeft::kConverted,
                 BackupLeft::kComplete, TemporaryLeft::kComplete},
        // The copy back's own open file of the temporary file is closed first.
        SeamCase{"CloseRemovedTemporary", Call::kClose, 2, kTemporary, EIO, 162,
                 Report("162", "0001:0110"), Rows(kEveryLine), ListLeft::kConverted,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent},
        SeamCase{"SyncTemporaryRemoval", Call::kSyncDirectory, 2, kTemporary, EIO, 160,
                 Report("160", "0001:0100"), Rows(kEveryLine), ListLeft::kConverted,
                 BackupLeft::kComplete, TemporaryLeft::kAbsent}),
    [](const auto& info) { return info.param.name; });

// The list is read only through the file that was backed up, and only while its name leads there.
TEST_F(RunFailureTest, AListRemovedAfterItsBackupIsNotConverted) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.BeforeCall(Call::kSyncDirectory, 1, kBackup, [this] { fs::remove(Path(kList)); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            With(Rows("", false), 5, " FILES.BBS changed during the run.. list not rewritten!"));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kList));
  EXPECT_FALSE(Exists(kTemporary));
}

// A backup that cannot be made closes the list it was to copy, and that close may fail too.
TEST_F(RunFailureTest, AFailedCloseAfterARefusedBackupEndsTheRunWithItsReport) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(Call::kCreate, 1, EACCES, kBackupCopy);
  // The look through the list before its backup closes its own handle first.
  files.FailAt(Call::kClose, 2, EIO, kList);
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 162, Report("162", "0002:0010"), Rows("", false),
            testing::FailedCallLine(kList, EIO));
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{kList});
}

// A converted list longer than the list (its lone CRs become CR LF) first makes the list that
// long; a failure there ends the run with its report, the converted text kept.
TEST_F(RunFailureTest, AFailedExtensionOfTheListEndsTheRunWithItsReport) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = "A.ZIP\r - a\rB.ZIP\r";
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(Call::kExtend, 1, EIO, kList);
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  // A device's failure while the list grows is a write fault.
  EXPECT_EQ(result.status, 160);
  EXPECT_EQ(result.standardOutput, Report("160", "0006:0010"));
  EXPECT_EQ(Read(kBackup), list);
  EXPECT_EQ(Read(kTemporary), "A.ZIP\r\n+a\r\nB.ZIP\r\n");
  EXPECT_EQ(Read(kList), "");
}

// --- Faults made for real, on the built program ---------------------------------------------

TEST_F(RunFailureTest, ATemporaryFileThatCannotBeCreatedStopsBeforeConverting) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory of that name" : "a read-only file of that name");
    fs::remove_all(Path(kTemporary));
    if (directory) {
      fs::create_directory(Path(kTemporary));
    } else {
      WriteBytes(Path(kTemporary), "old");
      fs::permissions(Path(kTemporary), fs::perms::owner_read);
    }
    WriteBytes(Path(kList), " - x\r\n");
    const ProgramResult result = testing::RunDescfix({kList}, work_.Root());
    // A file there, whatever its mode, is a leftover; anything else a file that cannot be made.
    if (directory) {
      ExpectEnd(result, 5, Report("005", "0001:0130"), {{3, kTitleRow}});
    } else {
      ExpectEnd(
          result, 1, "",
          {{3, kTitleRow},
           {5, " DESCFIX.$$$ is left from an unfinished run.. check the list and its .BAK!"}});
    }
    EXPECT_EQ(Read(kList), " - x\r\n");
    EXPECT_FALSE(Exists(kBackup));
    if (!directory) {
      EXPECT_EQ(Read(kTemporary), "old");
    }
  }
}

TEST_F(RunFailureTest, AFullDiskWhileConvertingLeavesTheListUntouched) {
  // The current directory, where the temporary file goes, is a small disk of its own.
  testing::SmallDisk disk(64 * 1024, Path("cwd"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  std::string list;
  while (list.size() < 200 * 1024) {
    list += LargeList();
  }
  WriteBytes(Path(kList), list);
  const ProgramResult result = testing::RunDescfix({"../" + kList}, Path("cwd"));
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.standardOutput, Report("101", "0001:0050"));
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(testing::Exists(disk.Path(kTemporary)));
}

// SIGXFSZ is left at its default: the limit is the write error it is, not the end of the program.
TEST_F(RunFailureTest, AFileSizeLimitWhileConvertingLeavesTheListUntouched) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows has no limit on a file's size; wine dies of SIGXFSZ");
  const std::string list = LoneCrList(10000);
  WriteBytes(Path(kList), list);
  testing::RunOptions options;
  options.fileSizeLimit = 25000;
  const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
  EXPECT_EQ(result.status, 101);
  // The part of the output that did not fit is the rest written out at the end of the text.
  EXPECT_EQ(result.standardOutput, Report("101", "0001:0070"));
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kTemporary));
}

TEST_F(RunFailureTest, ACopyBackThatDoesNotFitRestoresTheListAndARunWithRoomConvertsIt) {
  // The list's disk holds the list, its backup and a file of the board's, but not the longer
  // converted list as well.
  testing::SmallDisk disk(64 * 1024, Path("disk"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  const std::string list = LoneCrList(10000);
  WriteBytes(disk.Path(kList), list);
  WriteBytes(disk.Path("UPLOAD.ZIP"), std::string(16 * 1024, 'u'));
  const std::map<int, std::string> rows = {
      {3, kTitleRow},
      {6, "  Making Backup: " + Shown("disk/FILES.BBS") + " --> " + Shown("disk/FILES.BAK")},
      {8, "  Processing File: " + Shown("disk/FILES.BBS")},
      {9, "  Processing Line:  10000"}};
  ProgramResult result = testing::RunDescfix({"disk/" + kList}, work_.Root());
  ExpectEnd(result, 1, "",
            With(rows, 11, " Error Copying TempFile.. list restored from .BAK file!"));
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kList)), list));
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kBackup)), list));
  EXPECT_FALSE(Exists(kTemporary));

  // The sysop makes room and runs it again instead of restoring anything by hand.
  fs::remove(disk.Path("UPLOAD.ZIP"));
  result = testing::RunDescfix({"disk/" + kList}, work_.Root());
  ExpectEnd(result, 0, "", With(rows, 11, "  Finished: 10000 lines read, 0 rewritten."));
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kList)), Converted(list)));
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kBackup)), list));
  EXPECT_FALSE(Exists(kTemporary));
}

TEST_F(RunFailureTest, CtrlCInTheMiddleOfALargeListEndsWithStatus255) {
  const std::string list = VeryLargeList();
  WriteBytes(Path(kList), list);
  testing::RunOptions options;
  // The first block of converted output shows that the conversion is under way.
  options.interruptWhen = [this] {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(Path(kTemporary), missing);
    return !missing && size > 0;
  };
  const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.standardOutput, "");
  const std::string expectedStart = PlainScreen(Rows("X")).substr(0, PlainScreen(Rows()).size());
  EXPECT_EQ(result.standardError.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(result.standardError.find("Finished"), std::string::npos);
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kTemporary));
  // Nothing is left in the way of the next run.
  const ProgramResult again = testing::RunDescfix({kList}, work_.Root());
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
}

// --- A list that changed under the run -------------------------------------------------------

struct ChangeCase {
  std::string name;
  // What another program does to the list once it has been converted.
  std::function<void(const std::string& path)> change;
  friend std::ostream& operator<<(std::ostream& out, const ChangeCase& c) { return out << c.name; }
};

class ChangedListTest : public RunFailureTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(ChangedListTest, IsNotRewritten) {
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  // Once the converted text is written out, before it is put on the disk.
  files.BeforeCall(Call::kSync, 1, kTemporary, [&] { GetParam().change(Path(kList)); });
  const std::string changed = [&] {
    testing::ScratchDirectory other;
    WriteBytes(other.Path(kList), list);
    GetParam().change(other.Path(kList));
    return ReadBytes(other.Path(kList));
  }();
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            With(Rows(kEveryLine), 11, " FILES.BBS changed during the run.. list not rewritten!"));
  EXPECT_TRUE(SameBytes(Read(kList), changed));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kTemporary));
}

void Append(const std::string& path, const std::string& bytes) {
  WriteBytes(path, ReadBytes(path) + bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedListTest,
    ::testing::Values(ChangeCase{"LineAppended",
                                 [](const std::string& path) {
                                   Append(path,
                                          "NEWFILE.ZIP  Uploaded while the run converted\r\n");
                                 }},
                      ChangeCase{"SavedAgainAsItWas",
                                 [](const std::string& path) {
                                   fs::last_write_time(
                                       path, fs::last_write_time(path) + std::chrono::seconds(1));
                                 }},
                      ChangeCase{"ReplacedByAnotherFile",
                                 [](const std::string& path) {
                                   const std::string saved = path + ".new";
                                   WriteBytes(saved, ReadBytes(path));
                                   fs::last_write_time(saved, fs::last_write_time(path));
                                   fs::rename(saved, path);
                                 }}),
    [](const auto& info) { return info.param.name; });

// --- An upload while the list is copied back -------------------------------------------------

struct UploadCase {
  std::string name;
  std::string list;
  // Whether the board appends its line before the last write of the converted text to the list,
  // or before the first.
  bool last;
  friend std::ostream& operator<<(std::ostream& out, const UploadCase& c) { return out << c.name; }
};

class UploadDuringCopyBackTest : public RunFailureTest,
                                 public ::testing::WithParamInterface<UploadCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

// The board appends as it always does, at the end of the file, while the run rewrites the list.
TEST_P(UploadDuringCopyBackTest, IsKeptAtTheEndOfTheListsOwnText) {
  const UploadCase& c = GetParam();
  const std::string upload = "NEWFILE.ZIP  Uploaded while the run copied back\r\n";
  WriteBytes(Path(kList), c.list);
  FaultyFileSystem files;
  // The converted text reaches the list in more than one write, so that the first is not the
  // last.
  const int writes = static_cast<int>((Converted(c.list).size() + dos::BlockFile::kBufferSize - 1) /
                                      dos::BlockFile::kBufferSize);
  ASSERT_GT(writes, 1);
  // As where the system keeps no writer out: on a file system without leases, or on another
  // account's list. Where it does, a writer waits (SharedDirectoryTest).
  files.FailAt(Call::kKeepOutWriters, 1, EACCES, kList);
  files.BeforeCall(Call::kWrite, c.last ? writes : 1, kList, [&] {
    std::FILE* const board = std::fopen(Path(kList).c_str(), "ab");
    std::fwrite(upload.data(), 1, upload.size(), board);
    std::fclose(board);
  });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            With(Rows(std::to_string(std::count(c.list.begin(), c.list.end(), '\r'))), 11,
                 " FILES.BBS changed during the run.. list not rewritten!"));
  EXPECT_TRUE(SameBytes(Read(kList), c.list + upload));
  EXPECT_TRUE(SameBytes(Read(kBackup), c.list));
  EXPECT_FALSE(Exists(kTemporary));
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, UploadDuringCopyBackTest,
    ::testing::Values(UploadCase{"ShorterConvertedAtTheFirstWrite", LargeList(), false},
                      UploadCase{"ShorterConvertedAtTheLastWrite", LargeList(), true},
                      UploadCase{"LongerConvertedAtTheFirstWrite", LoneCrList(30000), false},
                      UploadCase{"LongerConvertedAtTheLastWrite", LoneCrList(30000), true}),
    [](const auto& info) { return info.param.name; });

// Once the list holds the converted text, cut and on the disk, what the board appends is the
// list's, and stays behind the converted text.
TEST_F(RunFailureTest, AnUploadOnceTheListIsConvertedStaysBehindIt) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  const std::string upload = "NEWFILE.ZIP  Uploaded as the run let go of the list\r\n";
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(Call::kKeepOutWriters, 1, EACCES, kList);
  // The look before the backup closes the list once, the backup's copy once, the conversion once;
  // then the copy back.
  files.BeforeCall(Call::kClose, 4, kList, [&] {
    std::FILE* const board = std::fopen(Path(kList).c_str(), "ab");
    std::fwrite(upload.data(), 1, upload.size(), board);
    std::fclose(board);
  });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list) + upload));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
}

// --- A writer after the run's own writes, where none is kept out ------------------------------

struct LateWriterCase {
  std::string name;
  // What the writer does to the list once the run has written the converted text into it.
  std::function<void(const std::string& list)> write;
  // What the list holds then, given the converted text.
  std::function<std::string(const std::string& converted)> left;
  friend std::ostream& operator<<(std::ostream& out, const LateWriterCase& c) {
    return out << c.name;
  }
};

class LateWriterTest : public RunFailureTest,
                       public ::testing::WithParamInterface<LateWriterCase> {};

// Neither makes the list longer: the run finds them by reading the list back once its writes are
// on the disk, and leaves the list, the backup and the converted text for the sysop to compare.
TEST_P(LateWriterTest, IsFoundAndNothingOfTheRunsIsLost) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(Call::kKeepOutWriters, 1, EACCES, kList);
  files.BeforeCall(Call::kSync, 1, kList, [&] { GetParam().write(Path(kList)); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            With(Rows(kEveryLine), 11,
                 " FILES.BBS changed during the run.. check the list and its .BAK!"));
  EXPECT_TRUE(SameBytes(Read(kList), GetParam().left(Converted(list))));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_TRUE(SameBytes(Read(kTemporary), Converted(list)));
}

const std::string kEdited = "EDITED.ZIP";

INSTANTIATE_TEST_SUITE_P(Writers, LateWriterTest,
                         ::testing::Values(
                             // A board that rewrites a line where it stands.
                             LateWriterCase{"SameSizeWriteInPlace",
                                            [](const std::string& path) {
                                              std::FILE* const board =
                                                  std::fopen(path.c_str(), "r+b");
                                              std::fwrite(kEdited.data(), 1, kEdited.size(), board);
                                              std::fclose(board);
                                            },
                                            [](const std::string& converted) {
                                              return kEdited + converted.substr(kEdited.size());
                                            }},
                             // An editor that saves a new file over the list's name.
                             LateWriterCase{"EditorsSave",
                                            [](const std::string& path) {
                                              WriteBytes(path + ".new", kEdited);
                                              fs::rename(path + ".new", path);
                                            },
                                            [](const std::string&) { return kEdited; }}),
                         [](const auto& info) { return info.param.name; });

// --- A temporary file swapped for another ------------------------------------------------------

// In a directory that others may write, another account moves the converted text away and puts a
// link to a file of root's in its place before the copy back: the list gets the converted text
// all the same, and the file the link leads to is neither read nor removed.
TEST_F(RunFailureTest, ATemporaryFileSwappedBeforeTheCopyBackIsNeverReadByName) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  WriteBytes(Path("TARGET"), "root:x:0:0:a file the run must never read\n");
  fs::permissions(Path("TARGET"), fs::perms::owner_read | fs::perms::owner_write);
  FaultyFileSystem files;
  files.BeforeCall(Call::kRewriteInPlace, 1, kList, [this] {
    fs::rename(Path(kTemporary), Path("MOVED"));
    fs::create_symlink("TARGET", Path(kTemporary));
  });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  // What stands at the temporary file's name is not the run's, and is left.
  ExpectEnd(result, 5, Report("005", "0001:0080"), Rows(kEveryLine),
            testing::FailedCallLine(kTemporary, EACCES));
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_EQ(Read("TARGET"), "root:x:0:0:a file the run must never read\n");
  EXPECT_TRUE(fs::is_symlink(Path(kTemporary)));
}

// --- A name swapped for a link to another file ----------------------------------------------

// In a directory that others may write, another account moves the list, or its backup, away at
// one exact moment and puts a link to a file of root's at its name. The run goes on through the
// files it opened: the file the link leads to is never read or written, and the list is refused
// wherever its name no longer leads to the file the run has open.
struct SwapCase {
  std::string name;
  // The call before which the swap comes: its kind, ordinal and path.
  Call call;
  int nth;
  std::string path;
  // The name that is moved away and given to the link: the list's, or its backup's.
  std::string swapped;
  // Makes the converted text not fit as the copy back writes it.
  bool diskFills = false;
  int status;
  // The row the message is on, and the message.
  int row;
  std::string message;
  bool processing;
  // What the file moved away holds at the end: the list as it was, or converted.
  bool listConverted = false;
  // The backup: none made, or the list as it was.
  bool backupMade = true;
  bool temporaryLeft = false;
  friend std::ostream& operator<<(std::ostream& out, const SwapCase& c) { return out << c.name; }
};

class SwapAtOneCallTest : public RunFailureTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapAtOneCallTest, NeverReachesTheFileTheLinkLeadsTo) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const SwapCase& c = GetParam();
  const std::string secret = "root:x:0:0:a file the run must never read or write\n";
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  WriteBytes(Path("TARGET"), secret);
  fs::permissions(Path("TARGET"), fs::perms::owner_read | fs::perms::owner_write);
  FaultyFileSystem files;
  files.BeforeCall(c.call, c.nth, c.path, [this, &c] {
    fs::rename(Path(c.swapped), Path("MOVED"));
    fs::create_symlink("TARGET", Path(c.swapped));
  });
  if (c.diskFills) {
    files.FailAt(Call::kWrite, 1, ENOSPC, kList);
  }
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  std::map<int, std::string> rows = c.processing ? Rows(kEveryLine) : Rows("", false);
  if (!c.backupMade) {
    rows.erase(6);
  }
  ExpectEnd(result, c.status, "", With(rows, c.row, c.message));
  EXPECT_EQ(Read("TARGET"), secret);
  EXPECT_TRUE(fs::is_symlink(Path(c.swapped)));
  const std::string listNow = c.swapped == kList ? Read("MOVED") : Read(kList);
  EXPECT_TRUE(SameBytes(listNow, c.listConverted ? Converted(list) : list));
  const std::string backupPath = c.swapped == kBackup ? "MOVED" : kBackup;
  EXPECT_EQ(Exists(backupPath), c.backupMade);
  if (c.backupMade) {
    EXPECT_TRUE(SameBytes(Read(backupPath), list));
  }
  EXPECT_EQ(Exists(kTemporary), c.temporaryLeft);
  if (c.temporaryLeft) {
    EXPECT_TRUE(SameBytes(Read(kTemporary), Converted(list)));
  }
}

const std::string kChanged = " FILES.BBS changed during the run.. list not rewritten!";

INSTANTIATE_TEST_SUITE_P(
    Moments, SwapAtOneCallTest,
    ::testing::Values(
        // Before the list is opened, and between its open and its backup.
        SwapCase{"BeforeTheOpen", Call::kLock, 1, kList, kList, false, 1, 5, kChanged, false, false,
                 false},
        SwapCase{"BeforeTheBackup", Call::kInspectOpen, 1, kList, kList, false, 1, 5, kChanged,
                 false, false, false},
        // Once the backup has its name, before the conversion reads the list.
        SwapCase{"BeforeTheConversion", Call::kSyncDirectory, 1, kBackup, kList, false, 1, 5,
                 kChanged, false},
        // Once the converted text is on the disk, before the copy back.
        SwapCase{"BeforeTheCopyBack", Call::kSync, 1, kTemporary, kList, false, 1, 11, kChanged,
                 true},
        // As the copy back begins: it writes the list it has open, and leaves it there.
        SwapCase{"DuringTheCopyBack", Call::kRewriteInPlace, 1, kList, kList, false, 1, 11,
                 " FILES.BBS changed during the run.. check the list and its .BAK!", true, true,
                 true, true},
        // The converted text does not fit, and the list is given its own text again from the
        // backup's open file, not from what its name leads to.
        SwapCase{"AtTheRestoreAfterAFullDisk", Call::kSeek, 1, kBackup, kBackup, true, 1, 11,
                 " Error Copying TempFile.. list restored from .BAK file!", true}),
    [](const auto& info) { return info.param.name; });

// --- Stops ------------------------------------------------------------------------------------

struct StopCase {
  std::string name;
  int signal;
  // The exit status, or -1 with the signal that ended the run.
  int status;
  int endedBy;
  friend std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }
};

class CopyBackStopTest : public RunFailureTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

// The converted large list reaches the file system in two transfers: the stop comes as the first
// goes out, and the second is still to come.
TEST_P(CopyBackStopTest, WaitsUntilTheListIsConverted) {
  const StopCase& c = GetParam();
  const std::string list = LargeList();
  static_assert(kLargeListSize > dos::BlockFile::kBufferSize);
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.BeforeCall(Call::kWrite, 1, kList, [&] { raise(c.signal); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.signal, c.endedBy);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  // The same command again, as a nightly batch or the sysop would give it.
  if (c.signal == SIGKILL) {
    // The list may be half rewritten: the next run touches nothing and says where to look.
    EXPECT_TRUE(SameBytes(Read(kTemporary), Converted(list)));
    const std::string halfRewritten = Read(kList);
    const ProgramResult again = testing::RunDescfix({kList}, work_.Root());
    ExpectEnd(again, 1, "",
              {{3, kTitleRow},
               {5, " DESCFIX.$$$ is left from an unfinished run.. check the list and its .BAK!"}});
    EXPECT_TRUE(SameBytes(Read(kBackup), list));
    EXPECT_TRUE(SameBytes(Read(kList), halfRewritten));
    EXPECT_TRUE(SameBytes(Read(kTemporary), Converted(list)));
    return;
  }
  EXPECT_EQ(result.standardError, PlainScreen(Rows(kEveryLine)));
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_FALSE(Exists(kTemporary));
  const ProgramResult again = testing::RunDescfix({kList}, work_.Root());
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
}

INSTANTIATE_TEST_SUITE_P(Signals, CopyBackStopTest,
                         ::testing::Values(StopCase{"CtrlC", SIGINT, 255, 0},
                                           StopCase{"Termination", SIGTERM, -1, SIGTERM},
                                           StopCase{"HangUp", SIGHUP, -1, SIGHUP},
                                           StopCase{"Kill", SIGKILL, -1, SIGKILL}),
                         [](const auto& info) { return info.param.name; });

// A run killed in the copy back leaves its temporary file where it was started, and a mark beside
// the list: a run from the list's own directory, or from any other, refuses the list untouched.
TEST_F(RunFailureTest, AListLeftHalfWrittenIsFoundFromAnyDirectory) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  for (const char* directory : {"area1", "cron", "third"}) {
    fs::create_directory(Path(directory));
  }
  WriteBytes(Path("area1/FILES.BBS"), list);
  FaultyFileSystem files;
  files.BeforeCall(Call::kWrite, 1, "../area1/FILES.BBS", [] { raise(SIGKILL); });
  const ProgramResult killed = testing::RunInProcess({"../area1/FILES.BBS"}, Path("cron"), files);
  ASSERT_EQ(killed.signal, SIGKILL);
  ASSERT_TRUE(Exists("cron/DESCFIX.$$$"));
  const std::string halfWritten = Read("area1/FILES.BBS");
  const std::vector<std::string> area = testing::DirectoryEntries(Path("area1"));
  EXPECT_EQ(area,
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "FILES.BBS.descfix-unfinished"}));
  const struct {
    std::string directory;
    std::string list;
  } runs[] = {{"area1", "FILES.BBS"}, {"third", "../area1/FILES.BBS"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.directory);
    const ProgramResult again = testing::RunDescfix({run.list}, Path(run.directory));
    // A name too long for the message's row shows its last part, and the row its whole message.
    const std::string message =
        " is left half-written by an unfinished run.. check it and its .BAK!";
    const std::size_t room = 79 - message.size();
    const std::string shown =
        run.list.size() > room ? "..." + run.list.substr(run.list.size() - (room - 3)) : run.list;
    ExpectEnd(again, 1, "", {{3, kTitleRow}, {5, " " + Shown(shown) + message}});
    EXPECT_EQ(testing::DirectoryEntries(Path("area1")), area);
    EXPECT_TRUE(SameBytes(Read("area1/FILES.BBS"), halfWritten));
    EXPECT_TRUE(SameBytes(Read("area1/FILES.BAK"), list));
  }
  EXPECT_TRUE(testing::DirectoryEntries(Path("third")).empty());
}

// The night's run over three lists is killed at the third; DESCFIX.$$$ is deleted as its message
// says, and the run is given again: the first two lists, converted already, are left alone with
// their backups, the originals, as they were, and the third is refused until it is looked at.
TEST_F(RunFailureTest, ARunKilledAtItsThirdListAndRunAgainKeepsTheFirstTwoBackups) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), list);
  }
  FaultyFileSystem files;
  files.BeforeCall(Call::kWrite, 1, "C.BBS", [] { raise(SIGKILL); });
  ASSERT_EQ(testing::RunInProcess({"A.BBS", "B.BBS", "C.BBS"}, work_.Root(), files).signal,
            SIGKILL);
  fs::remove(Path(kTemporary));
  const auto backupA = fs::last_write_time(Path("A.BAK"));
  const auto backupB = fs::last_write_time(Path("B.BAK"));
  const ProgramResult again = testing::RunDescfix({"A.BBS", "B.BBS", "C.BBS"}, work_.Root());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.standardError.find("2 of 3 lists converted.\n  C.BBS: is left "
                                     "half-written by an unfinished run.. check it and its .BAK!"),
            std::string::npos)
      << again.standardError;
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameBytes(Read(std::string(name) + ".BBS"), Converted(list)));
    EXPECT_TRUE(SameBytes(Read(std::string(name) + ".BAK"), list));
  }
  EXPECT_EQ(fs::last_write_time(Path("A.BAK")), backupA);
  EXPECT_EQ(fs::last_write_time(Path("B.BAK")), backupB);
  EXPECT_TRUE(SameBytes(Read("C.BAK"), list));
  EXPECT_TRUE(Exists("C.BBS.descfix-unfinished"));
}

TEST_F(RunFailureTest, ATerminationWhileTheListIsRewrittenTakesEffectOnceItIsConverted) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows has no SIGTERM; its closed console needs a console window");
  const std::string list = VeryLargeList();
  WriteBytes(Path(kList), list);
  const fs::file_time_type written = fs::last_write_time(Path(kList));
  testing::RunOptions options;
  options.stopSignal = SIGTERM;
  // Only the copy back writes to the list.
  options.interruptWhen = [&] {
    std::error_code missing;
    const fs::file_time_type now = fs::last_write_time(Path(kList), missing);
    return !missing && now != written;
  };
  const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError.find("Finished"), std::string::npos);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kTemporary));
}

// A shell starts a job in the background with SIGINT ignored: a Ctrl-C meant for the foreground
// is not for it.
TEST_F(RunFailureTest, ARunStartedWithCtrlCIgnoredGoesOnThroughOne) {
  SKIP_FOR_WINDOWS_PROGRAM("wine turns SIGINT into Ctrl-C even where the caller ignored it");
  const std::string list = VeryLargeList();
  WriteBytes(Path(kList), list);
  testing::RunOptions options;
  options.interruptIgnored = true;
  options.interruptWhen = [this] {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(Path(kTemporary), missing);
    return !missing && size > 0;
  };
  const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.standardError.find("Finished"), std::string::npos);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
}

// Off a terminal the screen is written once the list is converted and its files closed: a stop
// that comes while that write waits for its reader changes nothing of how the run ends.
TEST_F(RunFailureTest, AStopWhileTheLastScreenIsWrittenLeavesTheStatusOfTheRun) {
  SKIP_FOR_WINDOWS_PROGRAM("where wine's process waits is not where descfix.exe writes");
  const std::string list = LargeList();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    WriteBytes(Path(kList), list);
    fs::remove(Path(kBackup));
    testing::RunOptions options;
    options.standardError = testing::RunOptions::StandardError::kFullPipe;
    options.interruptWhenWriteBlocks = true;
    options.stopSignal = signal;
    const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
    EXPECT_EQ(result.status, 0) << strsignal(signal);
    EXPECT_EQ(result.signal, 0) << strsignal(signal);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
    EXPECT_TRUE(SameBytes(Read(kBackup), list));
    EXPECT_FALSE(Exists(kTemporary));
  }
}

TEST_F(RunFailureTest, AScreenThatNobodyReadsDoesNotStopTheRun) {
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  testing::RunOptions options;
  options.standardError = testing::RunOptions::StandardError::kPipeWithoutReader;
  const ProgramResult result = testing::RunDescfix({kList}, work_.Root(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kTemporary));
}

// Started without standard error, the run must not take the list's descriptor for the screen.
TEST_F(RunFailureTest, WithoutStandardErrorTheScreenGoesIntoNoFile) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt(Call::kWrite, 1, EIO, kBackupCopy);
  testing::RunOptions options;
  options.standardError = testing::RunOptions::StandardError::kClosed;
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files, options);
  EXPECT_EQ(result.status, 160);
  EXPECT_EQ(result.standardOutput, Report("160", "0002:0030"));
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{kList});
}

}  // namespace
}  // namespace descfix
