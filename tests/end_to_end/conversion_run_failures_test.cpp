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
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/text_file.h"
#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"
#include "testing/seam_fault.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::BackupLeft;
using testing::Call;
using testing::CallFault;
using testing::Converted;
using testing::ExpectedScreen;
using testing::FaultyFileSystem;
using testing::FilesLeft;
using testing::kLargeListLines;
using testing::kLargeListSize;
using testing::LargeList;
using testing::ListLeft;
using testing::LoneCrList;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::Report;
using testing::RunScreen;
using testing::SameBytes;
using testing::Shown;
using testing::TemporaryLeft;
using testing::VeryLargeList;
using testing::WriteBytes;

const std::string kList = "FILES.BBS";
const std::string kBackup = "FILES.BAK";
const std::string kTemporary = "DESCFIX.$$$";
// The backup in the making, under a name of the run's own beside the backup.
const std::string kBackupCopy = "FILES.BAK.descfix-*";

// The count shown once every line of the large list has been read.
const std::string kEveryLine = std::to_string(kLargeListLines);

// The screen of a run over FILES.BBS once it had read `lineCount` lines, with `notice` below.
RunScreen Processed(const std::string& lineCount, const std::string& notice = "") {
  return {.list = kList, .lineCount = lineCount, .notice = notice};
}

const std::string kChanged = " FILES.BBS changed during the run.. list not rewritten!";
const std::string kCannotBeLookedAt = " FILES.BBS cannot be looked at.. list not changed!";
const std::string kErrorMakingBackup = " Error Making Backup!";
const std::string kBackupFailedLine =
    "FILES.BBS: Error Making Backup! (" + testing::Reason(EIO) + ")";

// The screen with the line below it.
RunScreen Below(RunScreen screen, const std::string& line) {
  screen.below = line;
  return screen;
}

class RunFailureTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  std::string Read(const std::string& name) const { return ReadBytes(Path(name)); }
  bool Exists(const std::string& name) const { return testing::Exists(Path(name)); }

  // `below` follows the screen: the line of a list or run refused, or of the failed call that
  // ended the run (FailedCallLine).
  void ExpectEnd(const ProgramResult& result, int status, const std::string& report,
                 const RunScreen& screen, const std::string& below = "") {
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.standardOutput, report);
    EXPECT_EQ(result.standardError, ExpectedScreen(screen) + below);
  }

  testing::ScratchDirectory work_;
};

// --- Faults at one exact call, through the seam -------------------------------------------

// A failed call whose report names its check point is in the table of the check points
// (ReachedCheckPointTest); these the run answers with a message on its screen.
// The screen's line below names the list and gives the reason.
struct SeamCase {
  std::string name;
  CallFault fails;
  RunScreen screen{};
  FilesLeft left{};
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
  testing::PutFault(files, c.fails);
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(testing::WithTheCopysNameHidden(result.standardError), ExpectedScreen(c.screen));
  testing::ExpectFilesLeft(work_, list, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    AnsweredOnTheScreen, SeamFaultTest,
    ::testing::Values(
        // A look at the list that fails is told with its reason, not as what it did not find:
        // the look that follows its name, after the one at the name itself finds it there.
        SeamCase{
            .name = "LookAtTheListsName",
            .fails = {.at = {.call = Call::kInspect,
                             .path = kList,
                             .links = system::FileSystem::Links::kFollow,
                             .after = {{Call::kInspect, kList,
                                        system::FileSystem::Links::kRefuse}}}},
            .screen = {.message = kCannotBeLookedAt,
                       .below = kCannotBeLookedAt.substr(1) + " (" + testing::Reason(EIO) + ")"},
            .left = {.backup = BackupLeft::kAbsent}},
        SeamCase{
            .name = "LookAtTheOpenList",
            .fails = {.at = {Call::kInspectOpen, kList}},
            .screen = {.message = kCannotBeLookedAt,
                       .below = kCannotBeLookedAt.substr(1) + " (" + testing::Reason(EIO) + ")"},
            .left = {.backup = BackupLeft::kAbsent}},
        // A writer kept out of the list may have come in once the system's time for it ran out.
        SeamCase{.name = "WriterMayHaveComeIn",
                 .fails = {.at = {Call::kWritersKeptOut, kList}, .error = EWOULDBLOCK},
                 .screen = Below(Processed(kEveryLine, kChanged), kChanged.substr(1))},
        // The list made read-only once its backup is there: the list alone is refused, whole.
        SeamCase{
            .name = "CopyBackNotCreated",
            .fails = {.at = {Call::kRewriteInPlace, kList}, .error = EACCES},
            .screen = Below(Processed(kEveryLine, " Error Copying TempFile.. list not changed!"),
                            "FILES.BBS: Error Copying TempFile.. list not changed! (" +
                                testing::Reason(EACCES) + ")")},
        // Putting the backup and the rewritten list on the disk for good.
        SeamCase{.name = "BackupSync",
                 .fails = {.at = {Call::kSync, kBackupCopy}},
                 .screen = {.message = kErrorMakingBackup,
                            .list = kList,
                            .processing = false,
                            .below = kBackupFailedLine},
                 .left = {.backup = BackupLeft::kAbsent}},
        SeamCase{.name = "BackupNamed",
                 .fails = {.at = {Call::kRename, kBackup}},
                 .screen = {.message = kErrorMakingBackup,
                            .list = kList,
                            .processing = false,
                            .below = kBackupFailedLine},
                 .left = {.backup = BackupLeft::kAbsent}},
        SeamCase{.name = "BackupDirectorySync",
                 .fails = {.at = {Call::kSyncDirectory, kBackup}},
                 .screen = {.message = kErrorMakingBackup,
                            .list = kList,
                            .processing = false,
                            .below = kBackupFailedLine}},
        SeamCase{
            .name = "CopyBackOutOfRoomAtTheSync",
            .fails = {.at = {Call::kSync, kList}, .error = ENOSPC},
            .screen = Below(Processed(kEveryLine,
                                      " Error Copying TempFile.. list restored from .BAK file!"),
                            "FILES.BBS: Error Copying TempFile.. list restored from .BAK "
                            "file! (" +
                                testing::Reason(ENOSPC) + ")")}),
    [](const auto& info) { return info.param.name; });

// Once the list is converted, a close or a directory's sync that fails leaves nothing undone
// that a run needs: the run says which file and why below its screen, and ends with status 0.
class ToldAndGoneOnTest : public RunFailureTest, public ::testing::WithParamInterface<SeamCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(ToldAndGoneOnTest, AfterTheListIsConverted) {
  const CallFault& fault = GetParam().fails;
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  testing::PutFault(files, fault);
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 0, "",
            Processed(kEveryLine, "  Finished: " + kEveryLine + " lines read, 1500 rewritten."),
            testing::FailedCallLine(fault.at.path, fault.error));
  EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), (std::vector<std::string>{kBackup, kList}));
}

// A failed call on a file beside a list in another directory names the file by the path the run
// was given, not by its name alone in that directory: a night over many areas tells which one.
TEST_F(RunFailureTest, AFailedCallBesideAListElsewhereNamesTheFileByItsPath) {
  const std::string list = LargeList();
  fs::create_directories(Path("area"));
  WriteBytes(Path("area/" + kList), list);
  FaultyFileSystem files;
  files.FailAt({Call::kClose, "area/" + kBackup}, EIO);
  const ProgramResult result = testing::RunInProcess({"area/" + kList}, work_.Root(), files);
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(result.standardError.ends_with(testing::FailedCallLine("area/" + kBackup, EIO)))
      << result.standardError;
  EXPECT_TRUE(SameBytes(Read("area/" + kList), Converted(list)));
  EXPECT_TRUE(SameBytes(Read("area/" + kBackup), list));
}

// The copy back's read of the temporary file closes it first; the temporary file's own handle is
// closed once it is removed, and the list's, which holds its lock, last.
const testing::CallOn kTemporaryRemoved = {Call::kRemove, kTemporary};

INSTANTIATE_TEST_SUITE_P(
    Failures, ToldAndGoneOnTest,
    ::testing::Values(
        SeamCase{.name = "CloseOfTheRemovedTemporary",
                 .fails = {.at = {.call = Call::kClose,
                                  .path = kTemporary,
                                  .after = {kTemporaryRemoved}}}},
        SeamCase{.name = "CloseOfTheJournal",
                 .fails = {.at = {Call::kClose, kList + ".descfix-unfinished"}}},
        SeamCase{.name = "CloseOfTheBackup", .fails = {.at = {Call::kClose, kBackup}}},
        SeamCase{
            .name = "ReleaseOfTheListsLock",
            .fails = {.at = {.call = Call::kClose, .path = kList, .after = {kTemporaryRemoved}}}},
        SeamCase{.name = "ReleaseOfTheTemporaryNamesLock", .fails = {.at = {Call::kClose, "."}}}),
    [](const auto& info) { return info.param.name; });

// The list is read only through the file that was backed up, and only while its name leads there.
TEST_F(RunFailureTest, AListRemovedAfterItsBackupIsNotConverted) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.BeforeCall({Call::kSyncDirectory, kBackup}, [this] { fs::remove(Path(kList)); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            {.message = kChanged, .list = kList, .processing = false, .below = kChanged.substr(1)});
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_FALSE(Exists(kList));
  EXPECT_FALSE(Exists(kTemporary));
}

// --- An I/O error at each call in turn ---------------------------------------------------------

// Each call of a run fails in turn, as SQLite's I/O error tests fail each of theirs, until a run
// makes fewer calls: however the run ends, it ends of its own accord, and leaves what the next
// run needs and nothing else.
struct EachCallCase {
  std::string name;
  std::vector<std::string> arguments;
  int error;
  // The status of a run that no failure reaches: a check's says the list would be rewritten.
  int finished;
  friend std::ostream& operator<<(std::ostream& out, const EachCallCase& c) {
    return out << c.name;
  }
};

class FailureAtEachCallTest : public RunFailureTest,
                              public ::testing::WithParamInterface<EachCallCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

const std::string kMark = kList + ".descfix-unfinished";

// The list is whole, its old bytes or the converted ones, unless the journal beside it says that
// it may not be; a backup is the list's own text; of the run's own files only the journal and
// the converted text may stay, for the next run. The same command again finishes the job and
// leaves the list, converted, and its backup alone.
void ExpectAJobTheNextRunFinishes(const testing::ScratchDirectory& work, const std::string& list) {
  const std::string left = ReadBytes(work.Path(kList));
  const bool marked = testing::Exists(work.Path(kMark));
  EXPECT_TRUE(marked || SameBytes(left, list) || SameBytes(left, Converted(list)));
  if (testing::Exists(work.Path(kBackup))) {
    EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kBackup)), list));
  }
  if (testing::Exists(work.Path(kTemporary))) {
    EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kTemporary)), Converted(list)));
  }
  for (const std::string& entry : testing::DirectoryEntries(work.Root())) {
    EXPECT_TRUE(entry == kList || entry == kBackup || entry == kTemporary || entry == kMark)
        << entry;
  }
  const ProgramResult again = testing::RunDescfix({kList}, work.Root());
  EXPECT_EQ(again.status, 0) << again.standardError;
  EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kList)), Converted(list)));
  EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kBackup)), list));
  EXPECT_EQ(testing::DirectoryEntries(work.Root()), (std::vector<std::string>{kBackup, kList}));
}

TEST_P(FailureAtEachCallTest, LeavesTheListWholeOrAJobTheNextRunFinishes) {
  const EachCallCase& c = GetParam();
  const std::string list = LargeList();
  const bool check = c.arguments.front() == "--check";
  // Apart from the list's directory, which the run must leave as it says.
  testing::ScratchDirectory marks;
  const std::string reached = marks.Path("REACHED");
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("the call that failed: " + std::to_string(failing));
    testing::ScratchDirectory work;
    WriteBytes(work.Path(kList), list);
    FaultyFileSystem files;
    files.FailCallNumbered(failing, c.error, [reached] { WriteBytes(reached, ""); });
    const ProgramResult result = testing::RunInProcess(c.arguments, work.Root(), files);
    ASSERT_EQ(result.signal, 0) << result.standardError;
    if (!testing::Exists(reached)) {
      // The run made fewer calls than that, and ended as it should.
      EXPECT_EQ(result.status, c.finished) << result.standardError;
      EXPECT_GT(failing, 10);
      break;
    }
    fs::remove(reached);
    if (check) {
      // A check writes nothing beside the list, whatever fails.
      EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kList)), list));
      EXPECT_EQ(testing::DirectoryEntries(work.Root()), std::vector<std::string>{kList});
    } else {
      ExpectAJobTheNextRunFinishes(work, list);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, FailureAtEachCallTest,
                         ::testing::Values(EachCallCase{"ConversionDeviceError", {kList}, EIO, 0},
                                           EachCallCase{"ConversionDiskFull", {kList}, ENOSPC, 0},
                                           EachCallCase{
                                               "CheckDeviceError", {"--check", kList}, EIO, 1}),
                         [](const auto& info) { return info.param.name; });

// --- Faults made for real, on the built program ---------------------------------------------

// A directory at the temporary file's name cannot be made over, and stops the run before any
// backup; a file there, whatever its mode, is what a run cut off left, and is made anew.
TEST_F(RunFailureTest, ATemporaryFileIsMadeOverALeftoverButNotOverADirectory) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory of that name" : "a read-only file of that name");
    fs::remove_all(Path(kTemporary));
    fs::remove_all(Path(kBackup));
    if (directory) {
      fs::create_directory(Path(kTemporary));
    } else {
      WriteBytes(Path(kTemporary), "old");
      fs::permissions(Path(kTemporary), fs::perms::owner_read);
    }
    WriteBytes(Path(kList), " - x\r\n");
    const ProgramResult result = testing::RunDescfix({kList}, work_.Root());
    if (directory) {
      ExpectEnd(result, 5, Report("005", "0001:0130"), {});
      EXPECT_EQ(Read(kList), " - x\r\n");
      EXPECT_FALSE(Exists(kBackup));
    } else if (testing::RunsWindowsProgram()) {
      // descfix.exe removes nothing at that name, where wine may hide a link.
      EXPECT_EQ(result.status, 5);
      EXPECT_EQ(result.standardOutput, Report("005", "0001:01B0"));
      EXPECT_EQ(Read(kList), " - x\r\n");
      EXPECT_EQ(Read(kTemporary), "old");
    } else {
      EXPECT_EQ(result.status, 0) << result.standardError;
      EXPECT_EQ(Read(kList), "+x\r\n");
      EXPECT_EQ(Read(kBackup), " - x\r\n");
      EXPECT_FALSE(Exists(kTemporary));
    }
  }
}

TEST_F(RunFailureTest, AFullDiskWhileConvertingLeavesTheListUntouched) {
  // The current directory, where the temporary file goes, is a small disk of its own. The list
  // grows by half as it is converted: the disk has room for the list's own size, which the run
  // asks of it, and not for the converted text.
  testing::SmallDisk disk(96 * 1024, Path("cwd"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  const std::string list = testing::LoneCrList(45 * 1024);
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
  RunScreen screen = {.list = Shown("disk/FILES.BBS"),
                      .lineCount = "10000",
                      .notice = " Error Copying TempFile.. list restored from .BAK file!"};
  ProgramResult result = testing::RunDescfix({"disk/" + kList}, work_.Root());
  ExpectEnd(result, 1, "", screen,
            Shown("disk/FILES.BBS") + ": Error Copying TempFile.. list restored from .BAK file! (" +
                testing::Reason(ENOSPC) + ")\n");
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kList)), list));
  EXPECT_TRUE(SameBytes(ReadBytes(disk.Path(kBackup)), list));
  EXPECT_FALSE(Exists(kTemporary));

  // The sysop makes room and runs it again instead of restoring anything by hand.
  fs::remove(disk.Path("UPLOAD.ZIP"));
  result = testing::RunDescfix({"disk/" + kList}, work_.Root());
  screen.notice = "  Finished: 10000 lines read, 0 rewritten.";
  ExpectEnd(result, 0, "", screen);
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
  const std::string expectedStart =
      ExpectedScreen(Processed("X")).substr(0, ExpectedScreen(Processed("")).size());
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
  // As the converted text's last block is written out, the list read to its end, before the
  // copy back.
  files.BeforeCall({.call = Call::kWrite, .path = kTemporary, .from = dos::BlockFile::kBufferSize},
                   [&] { GetParam().change(Path(kList)); });
  const std::string changed = [&] {
    testing::ScratchDirectory other;
    WriteBytes(other.Path(kList), list);
    GetParam().change(other.Path(kList));
    return ReadBytes(other.Path(kList));
  }();
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "", Processed(kEveryLine, kChanged), kChanged.substr(1) + "\n");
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
  // The converted text reaches the list a buffer at a time, in more than one write, so that the
  // first is not the last: the last takes the list past its last full buffer.
  constexpr std::size_t kBuffer = dos::BlockFile::kBufferSize;
  const std::uint64_t lastWriteFrom = (Converted(c.list).size() - 1) / kBuffer * kBuffer;
  ASSERT_GT(lastWriteFrom, 0u);
  // As where the system keeps no writer out: on a file system without leases, or on another
  // account's list. Where it does, a writer waits (SharedDirectoryTest).
  files.FailAt({Call::kKeepOutWriters, kList}, EACCES);
  files.BeforeCall({.call = Call::kWrite, .path = kList, .from = c.last ? lastWriteFrom : 0}, [&] {
    std::FILE* const board = std::fopen(Path(kList).c_str(), "ab");
    std::fwrite(upload.data(), 1, upload.size(), board);
    std::fclose(board);
  });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "",
            Processed(std::to_string(std::count(c.list.begin(), c.list.end(), '\r')), kChanged),
            kChanged.substr(1) + "\n");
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
  files.FailAt({Call::kKeepOutWriters, kList}, EACCES);
  // As the copy back lets go of the list it rewrote.
  files.BeforeCall({.call = Call::kClose, .path = kList, .after = {{Call::kRewriteInPlace, kList}}},
                   [&] {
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
// on the disk, and leaves the list and the backup for the sysop to compare.
TEST_P(LateWriterTest, IsFoundAndNothingOfTheRunsIsLost) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.FailAt({Call::kKeepOutWriters, kList}, EACCES);
  files.BeforeCall({Call::kSync, kList}, [&] { GetParam().write(Path(kList)); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(
      result, 1, "",
      Processed(kEveryLine, " FILES.BBS changed during the run.. check the list and its .BAK!"),
      "FILES.BBS changed during the run.. check the list and its .BAK!\n");
  EXPECT_TRUE(SameBytes(Read(kList), GetParam().left(Converted(list))));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), (std::vector<std::string>{kBackup, kList}));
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
  files.BeforeCall({Call::kRewriteInPlace, kList}, [this] {
    fs::rename(Path(kTemporary), Path("MOVED"));
    fs::create_symlink("TARGET", Path(kTemporary));
  });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  // What stands at the temporary file's name is not the run's, and is left.
  ExpectEnd(result, 5, Report("005", "0001:0080"), Processed(kEveryLine),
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
  // The call before which the swap comes.
  testing::Target before;
  // The name that is moved away and given to the link: the list's, or its backup's.
  std::string swapped;
  // Makes the converted text not fit as the copy back writes it.
  bool diskFills = false;
  RunScreen screen;
  // What the file moved away holds at the end: the list as it was, or converted.
  bool listConverted = false;
  // The backup: none made, or the list as it was.
  bool backupMade = true;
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
  files.BeforeCall(c.before, [this, &c] {
    fs::rename(Path(c.swapped), Path("MOVED"));
    fs::create_symlink("TARGET", Path(c.swapped));
  });
  if (c.diskFills) {
    files.FailAt({Call::kWrite, kList}, ENOSPC);
  }
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  ExpectEnd(result, 1, "", c.screen);
  EXPECT_EQ(Read("TARGET"), secret);
  EXPECT_TRUE(fs::is_symlink(Path(c.swapped)));
  const std::string listNow = c.swapped == kList ? Read("MOVED") : Read(kList);
  EXPECT_TRUE(SameBytes(listNow, c.listConverted ? Converted(list) : list));
  const std::string backupPath = c.swapped == kBackup ? "MOVED" : kBackup;
  EXPECT_EQ(Exists(backupPath), c.backupMade);
  if (c.backupMade) {
    EXPECT_TRUE(SameBytes(Read(backupPath), list));
  }
  // The converted text is made again from the backup whenever it is needed.
  EXPECT_FALSE(Exists(kTemporary));
}

// A list whose name leads to another file before its backup is made is refused there.
const RunScreen kChangedBeforeItsBackup = {.message = kChanged,
                                           .list = kList,
                                           .backupShown = false,
                                           .processing = false,
                                           .below = kChanged.substr(1)};

INSTANTIATE_TEST_SUITE_P(
    Moments, SwapAtOneCallTest,
    ::testing::Values(
        // Before the list is opened, and between its open and its backup.
        SwapCase{.name = "BeforeTheOpen",
                 .before = {Call::kLock, kList},
                 .swapped = kList,
                 .screen = kChangedBeforeItsBackup,
                 .backupMade = false},
        SwapCase{.name = "BeforeTheBackup",
                 .before = {Call::kInspectOpen, kList},
                 .swapped = kList,
                 .screen = kChangedBeforeItsBackup,
                 .backupMade = false},
        // Once the backup has its name, before the conversion reads the list.
        SwapCase{.name = "BeforeTheConversion",
                 .before = {Call::kSyncDirectory, kBackup},
                 .swapped = kList,
                 .screen = {.message = kChanged,
                            .list = kList,
                            .processing = false,
                            .below = kChanged.substr(1)}},
        // As the converted text's last block is written out, before the copy back.
        SwapCase{.name = "BeforeTheCopyBack",
                 .before = {.call = Call::kWrite,
                            .path = kTemporary,
                            .from = dos::BlockFile::kBufferSize},
                 .swapped = kList,
                 .screen = Below(Processed(kEveryLine, kChanged), kChanged.substr(1))},
        // As the copy back begins: it writes the list it has open, and leaves it there.
        SwapCase{.name = "DuringTheCopyBack",
                 .before = {Call::kRewriteInPlace, kList},
                 .swapped = kList,
                 .screen = Below(Processed(kEveryLine,
                                           " FILES.BBS changed during the run.. check the list "
                                           "and its .BAK!"),
                                 "FILES.BBS changed during the run.. check the list and its .BAK!"),
                 .listConverted = true},
        // The converted text does not fit, and the list is given its own text again from the
        // backup's open file, not from what its name leads to.
        SwapCase{
            .name = "AtTheRestoreAfterAFullDisk",
            .before = {Call::kSeek, kBackup},
            .swapped = kBackup,
            .diskFills = true,
            .screen = Below(Processed(kEveryLine,
                                      " Error Copying TempFile.. list restored from .BAK file!"),
                            "FILES.BBS: Error Copying TempFile.. list restored from .BAK "
                            "file! (" +
                                testing::Reason(ENOSPC) + ")")}),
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
  files.BeforeCall({Call::kWrite, kList}, [&] { raise(c.signal); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.signal, c.endedBy);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  // The same command again, as a nightly batch or the sysop would give it.
  if (c.signal == SIGKILL) {
    // Killed before its first write took effect, the list is as the run found it: the next run
    // clears the journal and converts it as any list.
    const ProgramResult again = testing::RunDescfix({kList}, work_.Root());
    ExpectEnd(again, 0, "",
              Processed(kEveryLine, "  Finished: " + kEveryLine + " lines read, 1500 rewritten."));
    EXPECT_TRUE(SameBytes(Read(kBackup), list));
    EXPECT_TRUE(SameBytes(Read(kList), Converted(list)));
    EXPECT_EQ(testing::DirectoryEntries(work_.Root()), (std::vector<std::string>{kBackup, kList}));
    return;
  }
  EXPECT_EQ(result.standardError, ExpectedScreen(Processed(kEveryLine)));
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

// A run killed in the copy back leaves its temporary file where it was started, and its journal
// beside the list: the next run, from any directory, finishes the list from its backup, and a run
// after that finds it converted and leaves it alone.
TEST_F(RunFailureTest, AListLeftHalfWrittenIsFinishedFromAnyDirectory) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  for (const char* directory : {"area1", "cron", "third"}) {
    fs::create_directory(Path(directory));
  }
  WriteBytes(Path("area1/FILES.BBS"), list);
  FaultyFileSystem files;
  // Once the first buffer of the converted text is in the list.
  files.BeforeCall(
      {.call = Call::kWrite, .path = "../area1/FILES.BBS", .from = dos::BlockFile::kBufferSize},
      [] { raise(SIGKILL); });
  const ProgramResult killed = testing::RunInProcess({"../area1/FILES.BBS"}, Path("cron"), files);
  ASSERT_EQ(killed.signal, SIGKILL);
  ASSERT_TRUE(Exists("cron/DESCFIX.$$$"));
  ASSERT_FALSE(SameBytes(Read("area1/FILES.BBS"), list));
  EXPECT_EQ(testing::DirectoryEntries(Path("area1")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "FILES.BBS.descfix-unfinished"}));
  const ProgramResult finished = testing::RunDescfix({"../area1/FILES.BBS"}, Path("third"));
  ExpectEnd(finished, 0, "",
            {.list = "../area1/FILES.BBS",
             .backupShown = false,
             .lineCount = kEveryLine,
             .notice = "  " + Shown("../area1/FILES.BBS") + " is completed from its backup " +
                       Shown("../area1/FILES.BAK") + "."});
  const ProgramResult again = testing::RunDescfix({"FILES.BBS"}, Path("area1"));
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.standardError.find("list left as it was."), std::string::npos);
  EXPECT_EQ(testing::DirectoryEntries(Path("area1")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  EXPECT_TRUE(SameBytes(Read("area1/FILES.BBS"), Converted(list)));
  EXPECT_TRUE(SameBytes(Read("area1/FILES.BAK"), list));
  EXPECT_TRUE(testing::DirectoryEntries(Path("third")).empty());
}

// The night's run over three lists is killed at the third, and given again as it was: the first
// two lists, converted already, are left alone with their backups, the originals, as they were,
// and the third is finished from its backup.
TEST_F(RunFailureTest, ARunKilledAtItsThirdListAndRunAgainKeepsTheFirstTwoBackups) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const std::string list = LargeList();
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), list);
  }
  FaultyFileSystem files;
  files.BeforeCall({Call::kWrite, "C.BBS"}, [] { raise(SIGKILL); });
  ASSERT_EQ(testing::RunInProcess({"A.BBS", "B.BBS", "C.BBS"}, work_.Root(), files).signal,
            SIGKILL);
  const auto backupA = fs::last_write_time(Path("A.BAK"));
  const auto backupB = fs::last_write_time(Path("B.BAK"));
  const ProgramResult again = testing::RunDescfix({"A.BBS", "B.BBS", "C.BBS"}, work_.Root());
  EXPECT_EQ(again.status, 0) << again.standardError;
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameBytes(Read(std::string(name) + ".BBS"), Converted(list)));
    EXPECT_TRUE(SameBytes(Read(std::string(name) + ".BAK"), list));
  }
  EXPECT_EQ(fs::last_write_time(Path("A.BAK")), backupA);
  EXPECT_EQ(fs::last_write_time(Path("B.BAK")), backupB);
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
            (std::vector<std::string>{"A.BAK", "A.BBS", "B.BAK", "B.BBS", "C.BAK", "C.BBS"}));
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
  files.FailAt({Call::kWrite, kBackupCopy}, EIO);
  testing::RunOptions options;
  options.standardError = testing::RunOptions::StandardError::kClosed;
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files, options);
  EXPECT_EQ(result.status, 160);
  EXPECT_EQ(result.standardOutput, Report("160", "0002:0030"));
  EXPECT_TRUE(SameBytes(Read(kList), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{kList});
}

// --- The system's own copy -------------------------------------------------------------------

// The system copies the backup and the copy back itself, and stops where a volume would stop it:
// the buffer goes on from there, and the files end as they do when every byte goes through it.
struct SystemCopyCase {
  std::string name;
  // The file whose first copy by the system takes only 1000 bytes, and whose next then fails with
  // `error`; none where empty.
  std::string stopped;
  int error;
  // The copy back did not fit, and the list has its own text again.
  bool restored;
  // The system's last copy over the run, which leaves a mark beside the list from the run's own
  // process: each copy asks the system first, whatever an earlier one found.
  testing::Target lastCopy;
  friend std::ostream& operator<<(std::ostream& out, const SystemCopyCase& c) {
    return out << c.name;
  }
};

class SystemCopyRunTest : public RunFailureTest,
                          public ::testing::WithParamInterface<SystemCopyCase> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

constexpr std::uint64_t kFirstCopy = 1000;

TEST_P(SystemCopyRunTest, EndsAsACopyThroughTheBufferDoes) {
  const SystemCopyCase& c = GetParam();
  const std::string list = LargeList();
  WriteBytes(Path(kList), list);
  FaultyFileSystem files;
  files.LetCopyRangeThrough();
  if (!c.stopped.empty()) {
    files.ShortenAt({Call::kCopyRange, c.stopped}, kFirstCopy);
    files.FailAt({.call = Call::kCopyRange, .path = c.stopped, .from = kFirstCopy}, c.error);
  }
  const std::string reached = Path("REACHED");
  files.BeforeCall(c.lastCopy, [reached] { WriteBytes(reached, ""); });
  const ProgramResult result = testing::RunInProcess({kList}, work_.Root(), files);
  EXPECT_TRUE(Exists("REACHED"));
  fs::remove(reached);
  if (c.restored) {
    ExpectEnd(result, 1, "",
              Processed(kEveryLine, " Error Copying TempFile.. list restored from .BAK file!"),
              "FILES.BBS: Error Copying TempFile.. list restored from .BAK file! (" +
                  testing::Reason(ENOSPC) + ")\n");
  } else {
    ExpectEnd(result, 0, "", Processed(kEveryLine, "  Finished: 3000 lines read, 1500 rewritten."));
  }
  EXPECT_TRUE(SameBytes(Read(kList), c.restored ? list : Converted(list)));
  EXPECT_TRUE(SameBytes(Read(kBackup), list));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), (std::vector<std::string>{kBackup, kList}));
}

// The backup's copies come first, then the copy back's, then the restore's, each until one finds
// the end of the file it copies.
const testing::Target kCopyBackAtItsEnd = {
    .call = Call::kCopyRange, .path = kList, .from = Converted(LargeList()).size()};
const testing::Target kCopyBackAfterItsFirst = {
    .call = Call::kCopyRange, .path = kList, .from = kFirstCopy};
const testing::Target kRestoreAtItsEnd = {.call = Call::kCopyRange,
                                          .path = kList,
                                          .from = kLargeListSize,
                                          .after = {{Call::kDuplicate, kBackup}}};

INSTANTIATE_TEST_SUITE_P(
    Stops, SystemCopyRunTest,
    ::testing::Values(
        SystemCopyCase{"Never", "", 0, false, kCopyBackAtItsEnd},
        SystemCopyCase{"BackupNotBuiltIn", kBackupCopy, ENOSYS, false, kCopyBackAtItsEnd},
        SystemCopyCase{"BackupNotOnThisVolume", kBackupCopy, EOPNOTSUPP, false, kCopyBackAtItsEnd},
        SystemCopyCase{"BackupNotBetweenVolumes", kBackupCopy, EXDEV, false, kCopyBackAtItsEnd},
        SystemCopyCase{"BackupNotForTheseFiles", kBackupCopy, EINVAL, false, kCopyBackAtItsEnd},
        SystemCopyCase{"CopyBackNotBuiltIn", kList, ENOSYS, false, kCopyBackAfterItsFirst},
        SystemCopyCase{"CopyBackNotOnThisVolume", kList, EOPNOTSUPP, false, kCopyBackAfterItsFirst},
        SystemCopyCase{"CopyBackNotBetweenVolumes", kList, EXDEV, false, kCopyBackAfterItsFirst},
        SystemCopyCase{"CopyBackNotForTheseFiles", kList, EINVAL, false, kCopyBackAfterItsFirst},
        SystemCopyCase{"CopyBackFillsTheDisk", kList, ENOSPC, true, kRestoreAtItsEnd},
        SystemCopyCase{"CopyBackOverTheQuota", kList, EDQUOT, true, kRestoreAtItsEnd}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
