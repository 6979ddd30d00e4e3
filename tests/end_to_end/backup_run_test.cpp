// The backup as a run makes it: refused where it would write what it must not, and whole or
// absent on a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kList = " - a continuation\r\n";
const std::string kOldBackup = "the backup of last week";
const std::string kPrecious = "root:x:0:0:a file the run must never write\n";

// A file that an account which may write the list's directory wants the run to overwrite.
void PlantTarget(const testing::ScratchDirectory& work) {
  WriteBytes(work.Path("TARGET"), kPrecious);
  fs::permissions(work.Path("TARGET"), fs::perms::owner_read | fs::perms::owner_write);
}

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

struct RefusedCase {
  std::string name;
  // Makes the fault in the directory, where the list FILES.BBS has been written.
  std::function<void(const testing::ScratchDirectory&)> arrange;
  // What the backup name holds afterwards; empty when it names no file.
  std::string backupLeft;
  // What stands at the backup name afterwards, when it is not a regular file: it must be what
  // was planted there.
  fs::file_type planted = fs::file_type::regular;
  // The backup's name leads to the list itself: the list would be its own backup.
  bool leadsToTheList = false;
  friend std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }
};

class BackupRefusedTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::ScratchDirectory work_;
};

TEST_P(BackupRefusedTest, EndsWithTheMessageAndLeavesTheList) {
  if (GetParam().planted == fs::file_type::symlink) {
    SKIP_FOR_WINDOWS_PROGRAM(testing::kUnixLink);
  }
  WriteBytes(work_.Path("FILES.BBS"), kList);
  GetParam().arrange(work_);
  const testing::ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  if (GetParam().leadsToTheList) {
    const std::string message = "FILES.BBS would be its own backup.. list not changed!";
    EXPECT_EQ(result.standardError,
              testing::ExpectedScreen({.message = " " + message, .below = message}));
  } else {
    EXPECT_EQ(result.standardError,
              testing::ExpectedScreen(
                  {.message = " Error Making Backup!",
                   .list = "FILES.BBS",
                   .processing = false,
                   .below = "FILES.BBS: Error Making Backup! (" + testing::Reason(EACCES) + ")"}));
  }
  if (fs::is_regular_file(work_.Path("FILES.BBS"))) {
    EXPECT_EQ(ReadBytes(work_.Path("FILES.BBS")), kList);
  }
  if (GetParam().planted != fs::file_type::regular) {
    EXPECT_EQ(fs::symlink_status(work_.Path("FILES.BAK")).type(), GetParam().planted);
  }
  // Whatever a planted link leads to is left as it was.
  if (testing::Exists(work_.Path("TARGET"))) {
    EXPECT_EQ(ReadBytes(work_.Path("TARGET")), kPrecious);
  }
  if (fs::symlink_status(work_.Path("FILES.BAK")).type() == fs::file_type::regular) {
    EXPECT_EQ(ReadBytes(work_.Path("FILES.BAK")), GetParam().backupLeft);
  } else {
    EXPECT_EQ(GetParam().backupLeft, "");
  }
  EXPECT_FALSE(testing::Exists(work_.Path("DESCFIX.$$$")));
}

// A list that lets nobody write it is meant to stay as it is: it is refused before its backup, the
// backup of an earlier run stays, and the run goes on with the next list.
TEST(ReadOnlyListTest, IsRefusedBeforeItsBackupAndTheRunGoesOn) {
  testing::ScratchDirectory work;
  WriteBytes(work.Path("A.BBS"), kList);
  WriteBytes(work.Path("FILES.BBS"), kList);
  WriteBytes(work.Path("FILES.BAK"), kOldBackup);
  MakeReadOnly(work.Path("FILES.BBS"));
  const testing::ProgramResult result = testing::RunDescfix({"FILES.BBS", "A.BBS"}, work.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  const std::string refused = " FILES.BBS is read-only.. list not changed!";
  EXPECT_EQ(result.standardError.rfind(testing::ExpectedScreen({.message = refused}), 0), 0u)
      << result.standardError;
  EXPECT_NE(result.standardError.find("descfix: 1 converted, 0 left as they were, 1 refused."),
            std::string::npos);
  EXPECT_EQ(ReadBytes(work.Path("FILES.BBS")), kList);
  EXPECT_EQ(ReadBytes(work.Path("FILES.BAK")), kOldBackup);
  EXPECT_EQ(ReadBytes(work.Path("A.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(work.Path("A.BAK")), kList);
  EXPECT_FALSE(testing::Exists(work.Path("DESCFIX.$$$")));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BackupRefusedTest,
    ::testing::Values(
        RefusedCase{"ReadOnlyBackup",
                    [](const auto& work) {
                      WriteBytes(work.Path("FILES.BAK"), kOldBackup);
                      MakeReadOnly(work.Path("FILES.BAK"));
                    },
                    kOldBackup},
        RefusedCase{"BackupIsADirectory",
                    [](const auto& work) { fs::create_directory(work.Path("FILES.BAK")); }, "",
                    fs::file_type::directory},
        RefusedCase{"BackupIsASymbolicLink",
                    [](const auto& work) {
                      PlantTarget(work);
                      fs::create_symlink(work.Path("TARGET"), work.Path("FILES.BAK"));
                    },
                    "", fs::file_type::symlink},
        RefusedCase{
            "BackupIsADanglingSymbolicLink",
            [](const auto& work) { fs::create_symlink(work.Path("NEW"), work.Path("FILES.BAK")); },
            "", fs::file_type::symlink},
        RefusedCase{
            "BackupIsALinkToADevice",
            [](const auto& work) { fs::create_symlink("/dev/null", work.Path("FILES.BAK")); }, "",
            fs::file_type::symlink},
        RefusedCase{
            "BackupIsAFifo",
            [](const auto& work) { ASSERT_EQ(mkfifo(work.Path("FILES.BAK").c_str(), 0666), 0); },
            "", fs::file_type::fifo},
        RefusedCase{"BackupIsAHardLinkToAnotherFile",
                    [](const auto& work) {
                      PlantTarget(work);
                      fs::create_hard_link(work.Path("TARGET"), work.Path("FILES.BAK"));
                    },
                    kPrecious},
        RefusedCase{"BackupIsAHardLinkToTheList",
                    [](const auto& work) {
                      fs::create_hard_link(work.Path("FILES.BBS"), work.Path("FILES.BAK"));
                    },
                    kList, fs::file_type::regular, true}),
    [](const auto& info) { return info.param.name; });

// 2020-01-02 03:04:05.1234567, to the 100 ns that Windows keeps.
constexpr std::int64_t kThen = 1'577'934'245'123'456'700;

std::int64_t Modified(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

void SetModifiedThen(const std::string& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {kThen / 1'000'000'000, kThen % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The backup is the list as it was, its modification time too, as perl -i.bak leaves it; with
// -k (/K on descfix.exe) the converted list gets that time back as well.
TEST(BackupTimeTest, KeepsTheListsTimeAndGivesItBackToTheListWhenAsked) {
  testing::ScratchDirectory work;
  for (const std::string keep : {"", "-k", "--keep-date", "/K"}) {
    if (keep == "/K" && !testing::RunsWindowsProgram()) {
      continue;
    }
    SCOPED_TRACE(keep.empty() ? "no option" : keep);
    WriteBytes(work.Path("FILES.BBS"), kList);
    SetModifiedThen(work.Path("FILES.BBS"));
    std::vector<std::string> arguments = {"-q", "FILES.BBS"};
    if (!keep.empty()) {
      arguments.push_back(keep);
    }
    const testing::ProgramResult result = testing::RunDescfix(arguments, work.Root());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ReadBytes(work.Path("FILES.BBS")), "+a continuation\r\n");
    EXPECT_EQ(ReadBytes(work.Path("FILES.BAK")), kList);
    EXPECT_EQ(Modified(work.Path("FILES.BAK")), kThen);
    if (keep.empty()) {
      EXPECT_GT(Modified(work.Path("FILES.BBS")), kThen);
    } else {
      EXPECT_EQ(Modified(work.Path("FILES.BBS")), kThen);
    }
  }
}

// A file system that takes no time costs the backup nothing but its time, and the list keeps its
// own all the same.
TEST(BackupTimeTest, ABackupWhoseTimeIsRefusedIsMadeAllTheSame) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  testing::ScratchDirectory work;
  WriteBytes(work.Path("FILES.BBS"), kList);
  SetModifiedThen(work.Path("FILES.BBS"));
  testing::FaultyFileSystem files;
  files.FailAt({testing::Call::kSetModified, "FILES.BAK.descfix-*"}, EPERM);
  const testing::ProgramResult result =
      testing::RunInProcess({"-q", "-k", "FILES.BBS"}, work.Root(), files);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(ReadBytes(work.Path("FILES.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(work.Path("FILES.BAK")), kList);
  EXPECT_GT(Modified(work.Path("FILES.BAK")), kThen);
  EXPECT_EQ(Modified(work.Path("FILES.BBS")), kThen);
  EXPECT_EQ(testing::DirectoryEntries(work.Root()),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// A list whose copies would not fit: its backup on its own disk, which holds the list and the
// backup before, or the temporary file on the current directory's, each a small disk of its own.
// The list is refused before anything is written, and the backup before stays as it was.
struct RoomCase {
  std::string name;
  // Where the small disk is mounted, the directory the run is in, and the list's name from there.
  std::string disk;
  std::string runIn;
  std::string list;
  // The list's size: more than the disk has room for, whatever else it holds.
  std::size_t size;
  friend std::ostream& operator<<(std::ostream& out, const RoomCase& c) { return out << c.name; }
};

class NoRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(NoRoomTest, RefusesTheListWithNothingWritten) {
  testing::ScratchDirectory work;
  testing::SmallDisk disk(64 * 1024, work.Path(GetParam().disk));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  std::string list;
  while (list.size() < GetParam().size) {
    list += "FILE.ZIP  a file\r\n - more about it\r\n";
  }
  const std::string before = "OLD.ZIP  the list as it was last time\r\n";
  const std::string runIn = work.Path(GetParam().runIn);
  const std::string listPath = runIn + "/" + GetParam().list;
  const std::string backupPath = listPath.substr(0, listPath.size() - 3) + "BAK";
  WriteBytes(listPath, list);
  WriteBytes(backupPath, before);
  const std::vector<std::string> diskBefore = testing::DirectoryEntries(disk.Path(""));
  const std::vector<std::string> workBefore = testing::DirectoryEntries(work.Root());
  const testing::ProgramResult result = testing::RunDescfix({GetParam().list}, runIn);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(
      result.standardError,
      testing::ExpectedScreen({.message = " " + testing::Shown(GetParam().list) +
                                          " needs more room than its disk has.. list not changed!",
                               .below = testing::Shown(GetParam().list) +
                                        " needs more room than its disk has.. list not changed!"}));
  EXPECT_TRUE(ReadBytes(listPath) == list);
  EXPECT_EQ(ReadBytes(backupPath), before);
  EXPECT_EQ(testing::DirectoryEntries(disk.Path("")), diskBefore);
  EXPECT_EQ(testing::DirectoryEntries(work.Root()), workBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, NoRoomTest,
    ::testing::Values(RoomCase{"TheListsDisk", "disk", ".", "disk/FILES.BBS", 40000},
                      RoomCase{"TheCurrentDirectorysDisk", "cwd", "cwd", "../FILES.BBS", 80000}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
