// A run cut off beside a list leaves its journal; the next run, from any directory, finishes the
// job from what the journal recorded, with no person involved, and refuses only what it cannot
// prove: a list, a backup or a journal that changed after the cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/journal_files.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScreen;
using testing::JournalRecord;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kList =
    "PKZ204G.EXE  202574  PKZip 2.04g\r\n"
    "             - Compression utility\r\n"
    "             | by PKWARE\r\n";
const std::string kJournal = "FILES.BBS.descfix-unfinished";
const std::string kCopyInTheMaking = "FILES.BAK.descfix-1f3a9c07.part";
const std::string kChangedSince = " changed since an unfinished run.. see its .BAK and journal!";

// What the next run does with the list.
enum class Outcome {
  // The list was never written: converted as any list, with a new backup.
  kConverted,
  // Finished from its backup, which stays as it is.
  kCompleted,
  // Refused, and every file beside it left as it is.
  kRefused,
};

struct UnfinishedCase {
  std::string name;
  JournalRecord record;
  // What the cut left of the list, and what came after it, given the area's directory.
  std::function<void(const std::string& area)> afterTheCut;
  Outcome outcome;
  bool needsRoot = false;
  // Whether the run converted the backup again to compare the list with it.
  bool comparedWithTheBackup = false;
  friend std::ostream& operator<<(std::ostream& out, const UnfinishedCase& c) {
    return out << c.name;
  }
};

void ListHolds(const std::string& area, const std::string& bytes) {
  WriteBytes(area + "/FILES.BBS", bytes);
}

const std::vector<UnfinishedCase>& Cases() {
  static const std::string converted = testing::Converted(kList);
  static const std::vector<UnfinishedCase> cases = {
      // Cut before its backup was on the disk: the record stops short, and nothing was written.
      {"PartialRecord", JournalRecord::kPartial, [](const std::string&) {}, Outcome::kConverted},
      // Cut after the backup, before the list's first write.
      {"ListAsFound", JournalRecord::kWhole, [](const std::string&) {}, Outcome::kConverted},
      // A kill in the copy back: the list cut where the writes stopped.
      {"CutShortByAKill", JournalRecord::kWhole,
       [](const std::string& area) { ListHolds(area, converted.substr(0, 40)); },
       Outcome::kCompleted},
      // A power cut in the copy back: a block of the new text, the rest of the old.
      {"HalfWrittenByAPowerCut", JournalRecord::kWhole,
       [](const std::string& area) { ListHolds(area, converted.substr(0, 50) + kList.substr(50)); },
       Outcome::kCompleted},
      // Cut after the copy back, before the journal went.
      {"ConvertedAlready", JournalRecord::kWhole,
       [](const std::string& area) { ListHolds(area, converted); }, Outcome::kCompleted},
      {"AppendedAfterTheCut", JournalRecord::kWhole,
       [](const std::string& area) {
         ListHolds(area, converted.substr(0, 40) + "NEW.ZIP  An upload\r\n");
       },
       Outcome::kRefused, false, true},
      // Another file given the list's name after the cut: what it holds decides, not which file
      // it is, as FAT through FUSE and a disk attached again elsewhere give new numbers.
      {"ListReplacedByItsConversion", JournalRecord::kWhole,
       [](const std::string& area) {
         WriteBytes(area + "/EDITED", converted);
         fs::rename(area + "/EDITED", area + "/FILES.BBS");
       },
       Outcome::kCompleted},
      // A list whose times are as the journal found them, but whose bytes are not: FAT through
      // FUSE keeps a file's times through a write.
      {"HalfWrittenWithItsTimesAsFound", JournalRecord::kWhole,
       [](const std::string& area) {
         struct stat found {};
         ASSERT_EQ(stat((area + "/FILES.BBS").c_str(), &found), 0);
         ListHolds(area, converted.substr(0, 40) + kList.substr(40));
         const timespec times[2] = {found.st_atim, found.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, (area + "/FILES.BBS").c_str(), times, 0), 0);
       },
       Outcome::kCompleted},
      // The sysop gave the list its own text back.
      {"OwnTextGivenBack", JournalRecord::kWhole,
       [](const std::string& area) {
         WriteBytes(area + "/COPY", kList);
         fs::rename(area + "/COPY", area + "/FILES.BBS");
       },
       Outcome::kConverted},
      {"BackupRewrittenAfterTheCut", JournalRecord::kWhole,
       [](const std::string& area) {
         ListHolds(area, converted.substr(0, 40));
         std::string other = kList;
         other[0] = 'X';
         WriteBytes(area + "/FILES.BAK", other);
       },
       Outcome::kRefused},
      {"ForgedRecord", JournalRecord::kForged,
       [](const std::string& area) { ListHolds(area, converted.substr(0, 40)); },
       Outcome::kRefused},
      // Only a run of root's, or of the list's owner, writes a journal beside root's list.
      {"JournalOfAnotherAccount", JournalRecord::kWhole,
       [](const std::string& area) {
         ListHolds(area, converted.substr(0, 40));
         ASSERT_EQ(chown((area + "/" + kJournal).c_str(), 65534, 65534), 0);
       },
       Outcome::kRefused, true},
  };
  return cases;
}

class UnfinishedRunTest : public ::testing::TestWithParam<UnfinishedCase> {
 protected:
  std::string Area(const std::string& name = "") const {
    return work_.Path(name.empty() ? "area" : "area/" + name);
  }
  testing::ScratchDirectory work_;
};

TEST_P(UnfinishedRunTest, IsFinishedOrRefusedWithEveryFileAsItWas) {
  const UnfinishedCase& c = GetParam();
  SKIP_FOR_WINDOWS_PROGRAM("the journal's identities are Linux's, as the test writes them");
  if (c.needsRoot && geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another account";
  }
  fs::create_directories(Area());
  fs::create_directories(work_.Path("cron"));
  ListHolds(Area(), kList);
  WriteBytes(Area("FILES.BAK"), kList);
  WriteBytes(Area(kCopyInTheMaking), kList.substr(0, 10));
  testing::LeaveJournal(Area(), c.record);
  c.afterTheCut(Area());
  const std::vector<std::string> entries = testing::DirectoryEntries(Area());
  const std::string list = ReadBytes(Area("FILES.BBS"));
  const std::string backup = ReadBytes(Area("FILES.BAK"));
  const std::string journal = ReadBytes(Area(kJournal));

  // From another directory, as a nightly job over the areas is.
  const ProgramResult result = testing::RunDescfix({"../area/FILES.BBS"}, work_.Path("cron"));
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(testing::DirectoryEntries(work_.Path("cron")).empty());
  const std::string name = testing::Shown("../area/FILES.BBS");
  switch (c.outcome) {
    case Outcome::kConverted:
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.standardError,
                ExpectedScreen({.list = "../area/FILES.BBS",
                                .lineCount = "3",
                                .notice = "  Finished: 3 lines read, 2 rewritten."}));
      break;
    case Outcome::kCompleted:
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.standardError,
                ExpectedScreen({.list = "../area/FILES.BBS",
                                .backupShown = false,
                                .lineCount = "3",
                                .notice = "  " + name + " is completed from its backup " +
                                          testing::Shown("../area/FILES.BAK") + "."}));
      break;
    case Outcome::kRefused:
      EXPECT_EQ(result.status, 1);
      // Where the backup was converted again to be compared, the refusal ends its screen.
      EXPECT_EQ(
          result.standardError,
          ExpectedScreen(c.comparedWithTheBackup
                             ? testing::RunScreen{.list = "../area/FILES.BBS",
                                                  .backupShown = false,
                                                  .lineCount = "3",
                                                  .notice = " " + name + kChangedSince,
                                                  .below = "../area/FILES.BBS" + kChangedSince}
                             : testing::RunScreen{.message = " " + name + kChangedSince,
                                                  .below = "../area/FILES.BBS" + kChangedSince}));
      EXPECT_EQ(testing::DirectoryEntries(Area()), entries);
      EXPECT_EQ(ReadBytes(Area("FILES.BBS")), list);
      EXPECT_EQ(ReadBytes(Area("FILES.BAK")), backup);
      EXPECT_EQ(ReadBytes(Area(kJournal)), journal);
      return;
  }
  EXPECT_EQ(ReadBytes(Area("FILES.BBS")), testing::Converted(kList));
  EXPECT_EQ(ReadBytes(Area("FILES.BAK")), kList);
  // The journal goes, and the copy in the making that it names.
  EXPECT_EQ(testing::DirectoryEntries(Area()),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// A journal that a run at work holds locked, a run of another account perhaps, beside a list it
// is converting: the list is that run's, refused as in use, and nothing beside it is touched.
TEST(JournalOfARunAtWorkTest, LeavesTheListToThatRun) {
  SKIP_FOR_WINDOWS_PROGRAM("the lock is taken through Linux's flock");
  testing::ScratchDirectory work;
  WriteBytes(work.Path("FILES.BBS"), kList);
  WriteBytes(work.Path("FILES.BAK"), kList);
  testing::LeaveJournal(work.Root(), JournalRecord::kPartial);
  const std::string journal = ReadBytes(work.Path(kJournal));
  const int held = open(work.Path(kJournal).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work.Root());
  close(held);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = " FILES.BBS is in use by another run!",
                                                  .below = "FILES.BBS is in use by another run!"}));
  EXPECT_EQ(testing::DirectoryEntries(work.Root()),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS", kJournal}));
  EXPECT_EQ(ReadBytes(work.Path("FILES.BBS")), kList);
  EXPECT_EQ(ReadBytes(work.Path(kJournal)), journal);
}

INSTANTIATE_TEST_SUITE_P(Cuts, UnfinishedRunTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
