// A power cut at any moment of a run leaves the list's text whole on the disk, in the list or in
// its backup; once the run has said that it finished, the converted list is on the disk. The same
// command run again afterwards, as a nightly batch or a sysop would, finishes the job itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/crash_file_system.h"
#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

using testing::CrashFileSystem;
using testing::ReadBytes;

const std::string kList =
    "PKZ204G.EXE  202574  PKZip 2.04g\r\n"
    "             - Compression utility\r\n"
    "             | by PKWARE\r\n";

std::string OnDisk(const std::string& disk, const std::string& name) {
  const std::string path = disk + "/" + name;
  return testing::Exists(path) ? ReadBytes(path) : "(none)";
}

// The lists a cut may come upon: one with no backup before it, one whose backup of the night
// before is to be replaced, and one whose lone CRs make it longer as it is converted.
struct CutList {
  std::string name;
  std::string list;
  std::string olderBackup;
  friend std::ostream& operator<<(std::ostream& out, const CutList& c) { return out << c.name; }
};

// Whatever the cut left, the same command run again when the machine is back finishes the job
// with no person involved: the list converted, its backup its own text, nothing else beside them.
// The run after the cut finds the files the cut left, by the identities they had.
void ExpectARunAgainFinishesTheJob(const std::string& image, const std::string& after,
                                   const std::string& list) {
  SCOPED_TRACE("the list was left holding " + OnDisk(image, "FILES.BBS"));
  const std::string backup = OnDisk(image, "FILES.BAK");
  CrashFileSystem restarted = CrashFileSystem::AfterTheCrash(image, after);
  const testing::ProgramResult again = testing::RunInProcess({"FILES.BBS"}, image, restarted);
  EXPECT_EQ(again.status, 0) << again.standardError;
  EXPECT_EQ(OnDisk(after, "FILES.BBS"), testing::Converted(list));
  EXPECT_EQ(OnDisk(after, "FILES.BAK"), list);
  EXPECT_EQ(testing::DirectoryEntries(after), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  // A list converted already, with no journal beside it, keeps the backup it had.
  if (OnDisk(image, "FILES.BBS") == testing::Converted(list) &&
      !testing::Exists(image + "/FILES.BBS.descfix-unfinished")) {
    EXPECT_EQ(OnDisk(after, "FILES.BAK"), backup);
  }
}

// The disks a cut may have left (CrashFileSystem): every write since a sync lost, or kept, or
// one file's lost and the others' kept, or the other way round.
std::vector<std::string> DisksAfterTheCut(const std::string& crash) {
  std::vector<std::string> disks;
  for (const std::string& name : testing::DirectoryEntries(crash)) {
    if (std::filesystem::is_directory(crash + "/" + name) && !name.ends_with("-after")) {
      disks.push_back(name);
    }
  }
  return disks;
}

class PowerCutTest : public ::testing::TestWithParam<CutList> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(PowerCutTest, AfterAnyCallOfARunLeavesAJobTheNextRunFinishes) {
  const CutList& c = GetParam();
  testing::ScratchDirectory work;
  int lastCall = 0;
  for (int crashAfter = 1;; ++crashAfter) {
    SCOPED_TRACE("the power cut after call " + std::to_string(crashAfter));
    CrashFileSystem files(crashAfter, work.Path(std::to_string(crashAfter)));
    files.Put("FILES.BBS", c.list);
    if (!c.olderBackup.empty()) {
      files.Put("FILES.BAK", c.olderBackup);
    }
    const testing::ProgramResult result = testing::RunInProcess({"FILES.BBS"}, work.Root(), files);
    if (result.status != CrashFileSystem::kCrashStatus) {
      // The run made fewer calls than that and ended as it should.
      EXPECT_EQ(result.status, 0) << result.standardError;
      EXPECT_NE(result.standardError.find("Finished"), std::string::npos);
      break;
    }
    lastCall = crashAfter;
    for (const std::string& writes : DisksAfterTheCut(work.Path(std::to_string(crashAfter)))) {
      SCOPED_TRACE("with the writes since the last sync " + writes);
      const std::string disk = work.Path(std::to_string(crashAfter) + "/" + writes);
      EXPECT_TRUE(OnDisk(disk, "FILES.BBS") == c.list || OnDisk(disk, "FILES.BAK") == c.list)
          << "the list holds " << OnDisk(disk, "FILES.BBS") << ", the backup "
          << OnDisk(disk, "FILES.BAK");
      ExpectARunAgainFinishesTheJob(disk, disk + "-after", c.list);
    }
  }
  // The run's last calls give up its locks, once the closing notice is shown.
  ASSERT_GT(lastCall, 0);
  for (const char* writes : {"lost", "kept"}) {
    const std::string disk = work.Path(std::to_string(lastCall) + "/" + writes);
    EXPECT_EQ(OnDisk(disk, "FILES.BBS"), testing::Converted(c.list)) << writes;
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), c.list) << writes;
  }
}

// The syncs a list costs, and no more, wherever the current directory is: the backup in the
// making, the backup's directory once it has its name, the journal, and the list once it is
// converted. Each is needed for a cut to leave what the next run finishes (PowerCutTest).
class SyncCountTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

TEST_P(SyncCountTest, AListCostsFourSyncs) {
  testing::ScratchDirectory work;
  std::filesystem::create_directories(work.Path("area"));
  std::filesystem::create_directories(work.Path("cron"));
  const std::string run = GetParam();
  const std::string list = (run == "area" ? "" : "../area/") + std::string("FILES.BBS");
  testing::WriteBytes(work.Path("area/FILES.BBS"), kList);
  // The run is a process of its own: each sync is told through a file the test reads after it.
  const std::string told = work.Path("syncs");
  testing::FaultyFileSystem files;
  for (const auto& sync : {std::pair{testing::Call::kSync, "file\n"},
                           std::pair{testing::Call::kSyncDirectory, "directory\n"}}) {
    const char* const word = sync.second;
    files.BeforeCall({.call = sync.first, .path = "", .every = true},
                     [&told, word] { testing::WriteBytes(told, ReadBytes(told) + word); });
  }
  testing::WriteBytes(told, "");
  const testing::ProgramResult result = testing::RunInProcess({list}, work.Path(run), files);
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(ReadBytes(work.Path("area/FILES.BBS")), testing::Converted(kList));
  EXPECT_EQ(ReadBytes(told), "file\ndirectory\nfile\nfile\n");
}

INSTANTIATE_TEST_SUITE_P(CurrentDirectories, SyncCountTest, ::testing::Values("area", "cron"),
                         [](const auto& info) {
                           return std::string(info.param) == "area" ? "TheListsOwn" : "Another";
                         });

// A kill while the backup of a list of the board's account is copied, in root's nightly run over
// the area: the copy in the making takes the list's owner as it is made, and the same command
// again removes it all the same, leaving only the list, converted, and its backup.
TEST(BoardAccountKillTest, WhileTheBackupIsCopiedLeavesNoCopyBehind) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root runs over a list of another account";
  }
  constexpr uid_t kBoardAccount = 65534;
  testing::ScratchDirectory work;
  for (const char* directory : {"area", "cron"}) {
    std::filesystem::create_directory(work.Path(directory));
  }
  testing::WriteBytes(work.Path("area/FILES.BBS"), kList);
  ASSERT_EQ(chown(work.Path("area").c_str(), kBoardAccount, kBoardAccount), 0);
  ASSERT_EQ(chown(work.Path("area/FILES.BBS").c_str(), kBoardAccount, kBoardAccount), 0);
  testing::FaultyFileSystem files;
  files.BeforeCall({testing::Call::kWrite, "../area/FILES.BAK.descfix-*"}, [] { raise(SIGKILL); });
  const testing::ProgramResult killed =
      testing::RunInProcess({"../area/FILES.BBS"}, work.Path("cron"), files);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(testing::DirectoryEntries(work.Path("area")).size(), 3u);

  const testing::ProgramResult finished =
      testing::RunDescfix({"../area/FILES.BBS"}, work.Path("cron"));
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  EXPECT_EQ(ReadBytes(work.Path("area/FILES.BBS")), testing::Converted(kList));
  EXPECT_EQ(ReadBytes(work.Path("area/FILES.BAK")), kList);
  EXPECT_EQ(testing::DirectoryEntries(work.Path("area")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

class KillTest : public ::testing::TestWithParam<CutList> {
 protected:
  void SetUp() override { SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess); }
};

// A kill before any call of a run over an area, from a cron directory: the same command again,
// from the same directory or from another, finishes the job, and leaves nothing but the list,
// converted, and its backup, the list's own text, in the area.
TEST_P(KillTest, BeforeAnyCallOfARunLeavesAJobTheNextRunFinishes) {
  const CutList& c = GetParam();
  for (int killBefore = 1;; ++killBefore) {
    SCOPED_TRACE("killed before call " + std::to_string(killBefore));
    testing::ScratchDirectory work;
    for (const char* directory : {"area", "cron", "other"}) {
      std::filesystem::create_directory(work.Path(directory));
    }
    testing::WriteBytes(work.Path("area/FILES.BBS"), c.list);
    if (!c.olderBackup.empty()) {
      testing::WriteBytes(work.Path("area/FILES.BAK"), c.olderBackup);
    }
    testing::FaultyFileSystem files;
    files.KillBeforeCall(killBefore);
    const testing::ProgramResult killed =
        testing::RunInProcess({"../area/FILES.BBS"}, work.Path("cron"), files);
    if (killed.signal != SIGKILL) {
      // The run made fewer calls than that, and ended as it should.
      EXPECT_EQ(killed.status, 0) << killed.standardError;
      EXPECT_GT(killBefore, 10);
      break;
    }
    const char* again = killBefore % 2 == 0 ? "cron" : "other";
    const testing::ProgramResult finished =
        testing::RunDescfix({"../area/FILES.BBS"}, work.Path(again));
    EXPECT_EQ(finished.status, 0) << finished.standardError;
    EXPECT_EQ(finished.standardOutput, "");
    EXPECT_EQ(ReadBytes(work.Path("area/FILES.BBS")), testing::Converted(c.list));
    EXPECT_EQ(ReadBytes(work.Path("area/FILES.BAK")), c.list);
    EXPECT_EQ(testing::DirectoryEntries(work.Path("area")),
              (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
    EXPECT_TRUE(testing::DirectoryEntries(work.Path(again)).empty());
  }
}

const CutList kCutLists[] = {
    {"WithoutAnOlderBackup", kList, ""},
    {"WithAnOlderBackup", kList, "last night's list\r\n"},
    // Longer once converted, so that the copy back makes the list longer before it writes it.
    {"GrowingAsItIsConverted", "A.ZIP\rB.ZIP\rC.ZIP\r - a\r", ""},
};

INSTANTIATE_TEST_SUITE_P(Lists, PowerCutTest, ::testing::ValuesIn(kCutLists),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Lists, KillTest, ::testing::ValuesIn(kCutLists),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
