// Runs over file areas that other accounts own and write, and from shared working directories:
// nothing planted there leads the run to write where it should not, no copy of a private list is
// more readable than the list, and two runs never interleave.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::DirectoryEntries;
using testing::ExpectedScreen;
using testing::FaultyFileSystem;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kList = " - a continuation\r\n";
const std::string kPrecious = "root:x:0:0:a file the run must never write\n";
const std::string kThroughALinkOfAnother =
    " is reached through another account's link.. list not changed!";
// An account that no one uses: what the test, as root, gives it stands for another account's.
constexpr uid_t kOtherAccount = 4242;

bool RunsAsRoot() {
  return geteuid() == 0;
}

struct FileState {
  std::string bytes;
  uid_t owner;
  mode_t mode;
};

FileState StateOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return {S_ISREG(status.st_mode) ? ReadBytes(path) : "", status.st_uid, status.st_mode};
}

class SharedDirectoryTest : public ::testing::Test {
 public:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  // A root-only file that a link planted in the area points to.
  void PlantPrecious() {
    WriteBytes(Path("TARGET"), kPrecious);
    fs::permissions(Path("TARGET"), fs::perms::owner_read | fs::perms::owner_write);
  }

  testing::ScratchDirectory work_;
};

// --- The list must be a regular file -----------------------------------------------------------

struct ListKindCase {
  std::string name;
  // Puts something at the list's name FILES.BBS, or names another list, in the directory.
  std::function<std::string(SharedDirectoryTest&)> arrange;
  bool needsRoot = false;
  // What follows the list's name on the screen.
  std::string refusal = " is not a regular file!";
  friend std::ostream& operator<<(std::ostream& out, const ListKindCase& c) {
    return out << c.name;
  }
};

class ListKindTest : public SharedDirectoryTest,
                     public ::testing::WithParamInterface<ListKindCase> {};

TEST_P(ListKindTest, IsRefusedBeforeAnythingIsMade) {
  if (GetParam().needsRoot && !RunsAsRoot()) {
    GTEST_SKIP() << "only root may plant a link of another account";
  }
  const std::string list = GetParam().arrange(*this);
  if (fs::is_symlink(fs::symlink_status(fs::path(work_.Root()) / list))) {
    SKIP_FOR_WINDOWS_PROGRAM(testing::kUnixLink);
  }
  const std::vector<std::string> before = DirectoryEntries(work_.Root());
  const ProgramResult result = testing::RunDescfix({list}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " " + testing::Shown(list) + GetParam().refusal,
                            .below = testing::Shown(list) + GetParam().refusal}));
  EXPECT_EQ(DirectoryEntries(work_.Root()), before);
  EXPECT_FALSE(testing::Exists("/dev/null.BAK"));
  if (testing::Exists(Path("TARGET"))) {
    EXPECT_EQ(ReadBytes(Path("TARGET")), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ListKindTest,
    ::testing::Values(
        ListKindCase{"Directory",
                     [](SharedDirectoryTest& test) {
                       fs::create_directory(test.Path("FILES.BBS"));
                       return std::string("FILES.BBS");
                     }},
        ListKindCase{"Fifo",
                     [](SharedDirectoryTest& test) {
                       EXPECT_EQ(mkfifo(test.Path("FILES.BBS").c_str(), 0666), 0);
                       return std::string("FILES.BBS");
                     }},
        ListKindCase{"Device", [](SharedDirectoryTest&) { return std::string("/dev/null"); }},
        ListKindCase{"LinkToAFifo",
                     [](SharedDirectoryTest& test) {
                       EXPECT_EQ(mkfifo(test.Path("PIPE").c_str(), 0666), 0);
                       fs::create_symlink("PIPE", test.Path("FILES.BBS"));
                       return std::string("FILES.BBS");
                     }},
        ListKindCase{"LinkOfAnotherAccountToRootsFile",
                     [](SharedDirectoryTest& test) {
                       test.PlantPrecious();
                       fs::create_symlink("TARGET", test.Path("FILES.BBS"));
                       EXPECT_EQ(
                           lchown(test.Path("FILES.BBS").c_str(), kOtherAccount, kOtherAccount), 0);
                       return std::string("FILES.BBS");
                     },
                     true, kThroughALinkOfAnother},
        // Where an account's link leads today is no promise of where it leads
        // when the run follows it.
        ListKindCase{
            "LinkOfAnotherAccountToItsOwnFile",
            [](SharedDirectoryTest& test) {
              WriteBytes(test.Path("AREA.BBS"), kList);
              EXPECT_EQ(chown(test.Path("AREA.BBS").c_str(), kOtherAccount, kOtherAccount), 0);
              fs::create_symlink("AREA.BBS", test.Path("FILES.BBS"));
              EXPECT_EQ(lchown(test.Path("FILES.BBS").c_str(), kOtherAccount, kOtherAccount), 0);
              return std::string("FILES.BBS");
            },
            true, kThroughALinkOfAnother}),
    [](const auto& info) { return info.param.name; });

// The sysop's own link to an account's list is followed, as ever.
TEST_F(SharedDirectoryTest, ARootsLinkToAListOfAnotherAccountIsFollowed) {
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may give files to another account";
  }
  WriteBytes(Path("AREA.BBS"), kList);
  ASSERT_EQ(chown(Path("AREA.BBS").c_str(), kOtherAccount, kOtherAccount), 0);
  fs::create_symlink("AREA.BBS", Path("FILES.BBS"));
  const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadBytes(Path("AREA.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
}

// --- The temporary file is the run's own ------------------------------------------------------

struct PlantedTemporaryCase {
  std::string name;
  std::function<void(SharedDirectoryTest&, const std::string& path)> plant;
  bool needsRoot = false;
  friend std::ostream& operator<<(std::ostream& out, const PlantedTemporaryCase& c) {
    return out << c.name;
  }
};

class PlantedTemporaryTest : public SharedDirectoryTest,
                             public ::testing::WithParamInterface<PlantedTemporaryCase> {};

// Whoever owns it and whatever its mode, what stands at the temporary file's name is removed,
// never followed nor opened, and the temporary file made anew of the run's own: each list's
// journal and backup make its converted text again, so a leftover holds nothing the run needs.
TEST_P(PlantedTemporaryTest, IsRemovedNeverFollowedAndMadeAnew) {
  if (GetParam().needsRoot && !RunsAsRoot()) {
    GTEST_SKIP() << "only root may plant a file of another account";
  }
  WriteBytes(Path("FILES.BBS"), kList);
  GetParam().plant(*this, Path("DESCFIX.$$$"));
  if (fs::is_symlink(fs::symlink_status(Path("DESCFIX.$$$")))) {
    SKIP_FOR_WINDOWS_PROGRAM(testing::kUnixLink);
  }
  const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  if (testing::RunsWindowsProgram()) {
    // descfix.exe removes nothing at that name, where wine may hide a link: the run ends as
    // for a file it cannot make, with nothing touched.
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.standardOutput, testing::Report("005", "0001:01B0"));
    EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
    EXPECT_FALSE(testing::Exists(Path("FILES.BAK")));
    return;
  }
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_FALSE(testing::Exists(Path("DESCFIX.$$$")));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
  if (testing::Exists(Path("TARGET"))) {
    EXPECT_EQ(ReadBytes(Path("TARGET")), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedTemporaryTest,
    ::testing::Values(PlantedTemporaryCase{"AnotherAccountsFile",
                                           [](SharedDirectoryTest&, const std::string& path) {
                                             WriteBytes(path, "planted\r\n");
                                             fs::permissions(path, fs::perms::all &
                                                                       ~fs::perms::owner_exec &
                                                                       ~fs::perms::group_exec &
                                                                       ~fs::perms::others_exec);
                                             EXPECT_EQ(
                                                 chown(path.c_str(), kOtherAccount, kOtherAccount),
                                                 0);
                                           },
                                           true},
                      PlantedTemporaryCase{"ReadOnlyFile",
                                           [](SharedDirectoryTest&, const std::string& path) {
                                             WriteBytes(path, "half a list\r\n");
                                             fs::permissions(path, fs::perms::owner_read);
                                           }},
                      PlantedTemporaryCase{"Fifo",
                                           [](SharedDirectoryTest&, const std::string& path) {
                                             EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
                                           }},
                      PlantedTemporaryCase{"LinkToRootsFile",
                                           [](SharedDirectoryTest& test, const std::string& path) {
                                             test.PlantPrecious();
                                             fs::create_symlink(test.Path("TARGET"), path);
                                           }}),
    [](const auto& info) { return info.param.name; });

// --- A current directory that cannot take the temporary file --------------------------------

// A cron job started in a directory its account may not write: the whole command line is refused
// before any list is touched, with no file made anywhere.
TEST_F(SharedDirectoryTest, AnUnwritableCurrentDirectoryRefusesTheRunBeforeAnyList) {
  SKIP_FOR_WINDOWS_PROGRAM("the second account is Linux's");
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may run descfix as another account";
  }
  fs::create_directory(Path("cron"));
  fs::permissions(work_.Root(), fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_exec | fs::perms::group_read |
                                    fs::perms::others_read);
  std::vector<std::string> lists;
  for (const char* area : {"a1", "a2", "a3"}) {
    fs::create_directory(Path(area));
    WriteBytes(Path(std::string(area) + "/FILES.BBS"), kList);
    for (const std::string& path : {Path(area), Path(std::string(area) + "/FILES.BBS")}) {
      EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }
    lists.push_back("../" + std::string(area) + "/FILES.BBS");
  }
  testing::RunOptions asNobody;
  asNobody.launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const ProgramResult result = testing::RunDescfix(lists, Path("cron"), asNobody);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " DESCFIX.$$$ cannot be made in the current directory!",
                            .below = "descfix: DESCFIX.$$$ cannot be made in the current "
                                     "directory! (" +
                                     testing::Reason(EACCES) + ")"}));
  EXPECT_TRUE(DirectoryEntries(Path("cron")).empty());
  for (const char* area : {"a1", "a2", "a3"}) {
    EXPECT_EQ(DirectoryEntries(Path(area)), std::vector<std::string>{"FILES.BBS"}) << area;
    EXPECT_EQ(ReadBytes(Path(std::string(area) + "/FILES.BBS")), kList);
  }
}

// --- Private lists ----------------------------------------------------------------------------

TEST_F(SharedDirectoryTest, APrivateListOfAnotherAccountHasCopiesAsPrivateAsItself) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may give files to another account";
  }
  for (const bool backupExisted : {false, true}) {
    SCOPED_TRACE(backupExisted ? "a backup made by root before" : "no backup before");
    WriteBytes(Path("FILES.BBS"), kList);
    ASSERT_EQ(chown(Path("FILES.BBS").c_str(), kOtherAccount, kOtherAccount), 0);
    fs::permissions(Path("FILES.BBS"), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(Path("FILES.BAK"));
    if (backupExisted) {
      WriteBytes(Path("FILES.BAK"), "an old backup, readable by all\r\n");
      fs::permissions(Path("FILES.BAK"),
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    // Caught as the converted text first goes into it, by the run's own process.
    FaultyFileSystem files;
    testing::ScratchDirectory caught;
    files.BeforeCall({Call::kWrite, "DESCFIX.$$$"}, [&] {
      const FileState temporary = StateOf(Path("DESCFIX.$$$"));
      WriteBytes(caught.Path("temporary"),
                 std::to_string(temporary.owner) + " " + std::to_string(temporary.mode & 07777));
    });
    const ProgramResult result = testing::RunInProcess({"FILES.BBS"}, work_.Root(), files);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(caught.Path("temporary")),
              std::to_string(geteuid()) + " " + std::to_string(0600));
    const FileState backup = StateOf(Path("FILES.BAK"));
    EXPECT_EQ(backup.bytes, kList);
    EXPECT_EQ(backup.owner, kOtherAccount);
    EXPECT_EQ(backup.mode & 07777, 0600u);
    const FileState list = StateOf(Path("FILES.BBS"));
    EXPECT_EQ(list.bytes, "+a continuation\r\n");
    EXPECT_EQ(list.owner, kOtherAccount);
    EXPECT_EQ(list.mode & 07777, 0600u);
  }
}

// Another account plants the backup's name, world-writable, in a shared area, and holds it open
// to read what the run puts there, or to write into the backup afterwards.
TEST_F(SharedDirectoryTest, ABackupPlantedAndHeldOpenNeverSeesTheList) {
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may plant a file of another account";
  }
  fs::permissions(work_.Root(), fs::perms::all | fs::perms::sticky_bit);
  WriteBytes(Path("FILES.BBS"), kList);
  fs::permissions(Path("FILES.BBS"), fs::perms::owner_read | fs::perms::owner_write);
  WriteBytes(Path("FILES.BAK"), "planted\n");
  fs::permissions(Path("FILES.BAK"), fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read | fs::perms::others_write);
  ASSERT_EQ(chown(Path("FILES.BAK").c_str(), kOtherAccount, kOtherAccount), 0);
  std::FILE* const held = std::fopen(Path("FILES.BAK").c_str(), "r+");
  ASSERT_NE(held, nullptr);
  const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  char seen[64] = {};
  EXPECT_EQ(std::fread(seen, 1, sizeof seen - 1, held), 8u);
  EXPECT_STREQ(seen, "planted\n");
  std::rewind(held);
  std::fputs("written later", held);
  std::fclose(held);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "+a continuation\r\n");
  const FileState backup = StateOf(Path("FILES.BAK"));
  EXPECT_EQ(backup.bytes, kList);
  if (!testing::RunsWindowsProgram()) {
    EXPECT_EQ(backup.owner, geteuid());
    EXPECT_EQ(backup.mode & 07777, 0600u);
  }
}

// The board opens the list to add an upload, as another account, while the run rewrites it:
// where the run may keep writers out, the board waits until the list is converted, and its line
// then follows the converted text.
TEST_F(SharedDirectoryTest, AWriterOfAnotherAccountWaitsUntilTheListIsConverted) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may run a writer as another account and keep it out";
  }
  const std::string upload = "NEWFILE.ZIP  uploaded while the run copied back\r\n";
  fs::permissions(work_.Root(), fs::perms::others_exec, fs::perm_options::add);
  WriteBytes(Path("FILES.BBS"), kList);
  fs::permissions(Path("FILES.BBS"), fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read | fs::perms::others_write);
  const std::string append =
      "printf 'NEWFILE.ZIP  uploaded while the run copied back\\r\\n' >> " + Path("FILES.BBS");
  // The run is held as it begins to write the list, with the list's lease taken.
  testing::ScratchDirectory markers;
  const std::string marker = markers.Path("held");
  FaultyFileSystem files;
  files.BeforeCall({Call::kWrite, "FILES.BBS"}, [&] { testing::HoldUntilReleased(marker); });
  testing::StartedProgram run = testing::StartInProcess({"FILES.BBS"}, work_.Root(), files);
  ASSERT_TRUE(testing::WaitUntilHeld(marker));
  const char* const board[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh",
                               "-c",      append.c_str(),  nullptr};
  pid_t writer = 0;
  ASSERT_EQ(posix_spawnp(&writer, "setpriv", nullptr, nullptr, const_cast<char**>(board), environ),
            0);
  // Time for the writer to open the list, and so to come up against the lease.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  testing::Release(marker);
  const ProgramResult result = testing::WaitFor(run);
  int written = 0;
  ASSERT_EQ(waitpid(writer, &written, 0), writer);
  EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "+a continuation\r\n" + upload);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
}

// A name that comes to lead to a backup the run has made is not converted as a list, nor given
// a backup there: that list is refused, and the run goes on with the next.
struct LeadsToABackupCase {
  std::string name;
  // The second list, and the link planted beside it to the first list's backup, FILES.BAK.
  std::string list;
  std::string link;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const LeadsToABackupCase& c) {
    return out << c.name;
  }
};

class LeadsToABackupTest : public SharedDirectoryTest,
                           public ::testing::WithParamInterface<LeadsToABackupCase> {};

TEST_P(LeadsToABackupTest, IsRefusedAndTheNextListConverted) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kUnixLink);
  const LeadsToABackupCase& c = GetParam();
  WriteBytes(Path("FILES.BBS"), kList);
  WriteBytes(Path("LAST.BBS"), kList);
  if (c.list != c.link) {
    WriteBytes(Path(c.list), kList);
  }
  fs::create_symlink("FILES.BAK", Path(c.link));
  const ProgramResult result = testing::RunDescfix({"FILES.BBS", c.list, "LAST.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.standardError.find("\n " + c.message + "\n"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
  EXPECT_EQ(ReadBytes(Path("LAST.BBS")), "+a continuation\r\n");
  EXPECT_EQ(ReadBytes(Path("LAST.BAK")), kList);
  EXPECT_TRUE(fs::is_symlink(Path(c.link)));
  if (c.list != c.link) {
    EXPECT_EQ(ReadBytes(Path(c.list)), kList);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LeadsToABackupTest,
    ::testing::Values(
        LeadsToABackupCase{"TheList", "X.TXT", "X.TXT", "X.TXT is the backup of FILES.BBS!"},
        LeadsToABackupCase{"ItsBackup", "OTHER.TXT", "OTHER.BAK",
                           "FILES.BBS and OTHER.TXT would share the backup OTHER.BAK!"}),
    [](const auto& info) { return info.param.name; });

// --- Two runs at once -------------------------------------------------------------------------

// The first run is held just before it creates its temporary file, with its backup made and its
// locks taken; the second comes then. descfix.exe cannot be held at a call from here: its first
// run converts a list large enough to keep it at work, and the second comes once that run's
// temporary file, made after its locks are taken, is there.
class TwoRunsTest : public SharedDirectoryTest {
 protected:
  ProgramResult SecondRunWhileTheFirstIsHeld(const std::vector<std::string>& first,
                                             const std::string& firstDirectory,
                                             const std::vector<std::string>& second,
                                             const std::string& secondDirectory,
                                             ProgramResult& firstResult) {
    if (testing::RunsWindowsProgram()) {
      return SecondRunWhileTheFirstWorks(first, firstDirectory, second, secondDirectory,
                                         firstResult);
    }
    FaultyFileSystem files;
    const std::string marker = markers_.Path("first");
    files.BeforeCall({Call::kCreate, "DESCFIX.$$$"}, [&] { testing::HoldUntilReleased(marker); });
    testing::StartedProgram started = testing::StartInProcess(first, firstDirectory, files);
    EXPECT_TRUE(testing::WaitUntilHeld(marker));
    const ProgramResult result = testing::RunDescfix(second, secondDirectory);
    testing::Release(marker);
    firstResult = testing::WaitFor(started);
    return result;
  }

  const std::string firstList_ = testing::RunsWindowsProgram() ? testing::VeryLargeList() : kList;
  const std::string firstConverted_ =
      testing::RunsWindowsProgram() ? testing::Converted(firstList_) : "+a continuation\r\n";

 private:
  ProgramResult SecondRunWhileTheFirstWorks(const std::vector<std::string>& first,
                                            const std::string& firstDirectory,
                                            const std::vector<std::string>& second,
                                            const std::string& secondDirectory,
                                            ProgramResult& firstResult) {
    testing::StartedProgram started = testing::StartDescfix(first, firstDirectory);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!testing::Exists(firstDirectory + "/DESCFIX.$$$") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const ProgramResult result = testing::RunDescfix(second, secondDirectory);
    firstResult = testing::WaitFor(started);
    return result;
  }

  testing::ScratchDirectory markers_;
};

TEST_F(TwoRunsTest, InOneDirectoryTheSecondIsRefused) {
  WriteBytes(Path("FILES.BBS"), firstList_);
  WriteBytes(Path("OTHER.BBS"), kList);
  ProgramResult first;
  const ProgramResult second =
      SecondRunWhileTheFirstIsHeld({"FILES.BBS"}, work_.Root(), {"OTHER.BBS"}, work_.Root(), first);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.standardError,
            ExpectedScreen({.message = " DESCFIX.$$$ is in use by another run!",
                            .below = testing::Shown("OTHER.BBS") +
                                     ": DESCFIX.$$$ is in use by another run!"}));
  EXPECT_EQ(ReadBytes(Path("OTHER.BBS")), kList);
  EXPECT_FALSE(testing::Exists(Path("OTHER.BAK")));
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BBS")), firstConverted_));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BAK")), firstList_));
  EXPECT_FALSE(testing::Exists(Path("DESCFIX.$$$")));
}

TEST_F(TwoRunsTest, OnOneListFromTwoDirectoriesTheSecondIsRefused) {
  fs::create_directories(Path("area"));
  fs::create_directories(Path("one"));
  fs::create_directories(Path("two"));
  WriteBytes(Path("area/FILES.BBS"), firstList_);
  ProgramResult first;
  // The second spells the list another way: the lock is on the file, not on its name.
  const ProgramResult second = SecondRunWhileTheFirstIsHeld(
      {"../area/FILES.BBS"}, Path("one"), {"../area/./FILES.BBS"}, Path("two"), first);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(
      second.standardError,
      ExpectedScreen(
          {.message = " " + testing::Shown("../area/./FILES.BBS") + " is in use by another run!",
           .below = testing::Shown("../area/./FILES.BBS") + " is in use by another run!"}));
  EXPECT_TRUE(DirectoryEntries(Path("two")).empty());
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BBS")), firstConverted_));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BAK")), firstList_));
}

}  // namespace
}  // namespace descfix
