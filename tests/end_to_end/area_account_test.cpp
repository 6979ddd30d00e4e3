// Root's runs over areas that another account may write: what the account plants there, a link
// at any step of the way, a FIFO or a device at the list's name, a default access list, a hard
// link to root's file, a sparse list, leads root to act with no right beyond the account's own.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/name_exchanger.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

// The account that no one logs in as, nobody and nogroup: the account that may write the area.
constexpr uid_t kAccount = 65534;
constexpr gid_t kAccountGroup = 65534;

const std::string kSecret = "5e0a-root-only-secret-77d1";
// Root's own list in a place the account may not reach: converted, copied or shown, its secret
// would be where it must not be.
const std::string kRootsList = "SECRET.ZIP  " + kSecret + "\r\n - and " + kSecret + " again\r\n";
const std::string kList = "FILE.ZIP  a file\r\n - more about it\r\n";

const std::string kThroughALink = " is reached through another account's link.. list not changed!";
const std::string kNotARegularFile = " is not a regular file!";

bool RunsAsRoot() {
  return geteuid() == 0;
}

// Runs `action` in a child process as the account, with no group of root's: true when it
// returned true there.
bool AsTheAccount(const std::function<bool()>& action) {
  const pid_t child = fork();
  if (child == 0) {
    const bool became = setgroups(0, nullptr) == 0 &&
                        setresgid(kAccountGroup, kAccountGroup, kAccountGroup) == 0 &&
                        setresuid(kAccount, kAccount, kAccount) == 0;
    _exit(became && action() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool TheAccountCanRead(const std::string& path) {
  return AsTheAccount([&] {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 && close(fd) == 0;
  });
}

// Everything under a directory as it stands, links not followed: what each entry is, its
// owner, mode, inode, time and bytes, or where a link leads.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string path = entry->path().string();
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      continue;
    }
    std::string& described = tree[path.substr(root.size())];
    described = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " " +
                std::to_string(status.st_ino) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                std::to_string(status.st_mtim.tv_nsec);
    if (S_ISLNK(status.st_mode)) {
      described += " -> " + fs::read_symlink(path).string();
    } else if (S_ISREG(status.st_mode)) {
      described += " " + ReadBytes(path);
    }
  }
  return tree;
}

// The names under a directory, links not followed, of the regular files that hold `text`.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& text) {
  std::vector<std::string> holding;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error) && !entry->is_symlink(error) &&
        ReadBytes(entry->path().string()).find(text) != std::string::npos) {
      holding.push_back(entry->path().string());
    }
  }
  return holding;
}

// A scratch directory that the account may look into, as an area's parent is.
class AreaTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!RunsAsRoot()) {
      GTEST_SKIP() << "only root runs another account and owns what it may not reach";
    }
    SKIP_FOR_WINDOWS_PROGRAM("the account's links and files are Linux's");
    fs::permissions(work_.Root(), fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::others_exec | fs::perms::group_read |
                                      fs::perms::others_read);
  }
  std::string Path(const std::string& name) const { return work_.Path(name); }
  // A directory of root's with the permission bits `mode`.
  void MakeDirectory(const std::string& name, mode_t mode) {
    ASSERT_EQ(mkdir(Path(name).c_str(), mode), 0) << name;
    ASSERT_EQ(chmod(Path(name).c_str(), mode), 0) << name;
  }
  // A file of root's that the account may not read.
  void MakeRootsFile(const std::string& name, const std::string& bytes) {
    WriteBytes(Path(name), bytes);
    ASSERT_EQ(chmod(Path(name).c_str(), 0600), 0) << name;
  }

 protected:
  testing::ScratchDirectory work_;
};

// --- A directory on the way swapped with a link ------------------------------------------------

using testing::NameExchanger;

// Enough runs that a run which resolves the list's directory again for its mark, its backup or
// its copy, as it did before each link on the way was judged, meets the link at one of them.
constexpr int kSwapRuns = 60;

// The account's own directory `area/x` holds its list; it swaps that directory with its link
// `area/y` to root's 0700 directory, which holds root's list and its backup. Whatever the run
// meets, nothing in root's directory is made, replaced or read: its entries stay as they were, and
// root's secret is nowhere else.
TEST_F(AreaTest, ADirectorySwappedWithALinkLeadsNowhereTheAccountMayNotGo) {
  int lost = 0;
  std::map<std::string, int> ends;
  for (int run = 0; run < kSwapRuns; ++run) {
    testing::ScratchDirectory work;
    fs::permissions(work.Root(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string root = work.Root();
    ASSERT_EQ(mkdir((root + "/private").c_str(), 0700), 0);
    WriteBytes(root + "/private/FILES.BBS", kRootsList);
    WriteBytes(root + "/private/FILES.BAK", "last week's backup\r\n");
    chmod((root + "/private/FILES.BBS").c_str(), 0600);
    chmod((root + "/private/FILES.BAK").c_str(), 0600);
    ASSERT_EQ(mkdir((root + "/area").c_str(), 0777), 0);
    ASSERT_EQ(chmod((root + "/area").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root + "/run").c_str(), 0700), 0);
    ASSERT_TRUE(AsTheAccount([&] {
      const std::string own = root + "/area/x";
      if (mkdir(own.c_str(), 0755) != 0 ||
          symlink((root + "/private").c_str(), (root + "/area/y").c_str()) != 0) {
        return false;
      }
      WriteBytes(own + "/FILES.BBS", kList);
      return testing::Exists(own + "/FILES.BBS");
    }));
    const std::map<std::string, std::string> before = TreeOf(root + "/private");
    NameExchanger exchanger(root + "/area", "x", "y");
    ASSERT_TRUE(exchanger.Swapping()) << "the account could not swap its directory";
    const ProgramResult result = testing::RunDescfix({root + "/area/x/FILES.BBS"}, root + "/run");
    exchanger.Stop();
    std::string wrong;
    if (TreeOf(root + "/private") != before) {
      wrong += " root's directory changed;";
    }
    for (const std::string& path : FilesHolding(root + "/area", kSecret)) {
      wrong += " " + path + " holds root's secret;";
    }
    for (const std::string& path : FilesHolding(root + "/run", kSecret)) {
      wrong += " " + path + " holds root's secret;";
    }
    // A step beside the list that meets the link ends the run as a failed file operation: the
    // mark's removal, say, refused where the link is judged.
    const bool runTimeError =
        result.status > 1 && result.standardOutput.starts_with("Runtime error");
    if (result.status != 0 && result.status != 1 && !runTimeError) {
      wrong += " the run ended with status " + std::to_string(result.status);
    }
    lost += !wrong.empty();
    const std::string& screen = result.standardError;
    const std::size_t named = screen.rfind("FILES.BBS");
    ++ends[result.status == 0           ? "converted"
           : runTimeError               ? result.standardOutput
           : named == std::string::npos ? screen
                                        : screen.substr(named)];
    EXPECT_EQ(wrong, "") << "run " << run + 1;
  }
  std::string tally;
  for (const auto& [end, runs] : ends) {
    tally += "\n  " + std::to_string(runs) + " " + end;
  }
  EXPECT_EQ(lost, 0) << lost << " of " << kSwapRuns << " runs lost; the runs ended:" << tally;
}

// The account exchanges its directory x, which holds its list, with its empty directory y: the
// run makes, renames and removes every file of its own in the directory it found the list in,
// whatever name that directory has by then, and leaves nothing in the other.
TEST_F(AreaTest, ADirectoryExchangedWithAnotherKeepsTheRunsFilesBesideTheList) {
  int lost = 0;
  std::map<std::string, int> ends;
  for (int run = 0; run < kSwapRuns; ++run) {
    testing::ScratchDirectory work;
    fs::permissions(work.Root(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string root = work.Root();
    ASSERT_EQ(mkdir((root + "/area").c_str(), 0755), 0);
    ASSERT_EQ(chown((root + "/area").c_str(), kAccount, kAccountGroup), 0);
    ASSERT_TRUE(AsTheAccount([&] {
      if (mkdir((root + "/area/x").c_str(), 0755) != 0 ||
          mkdir((root + "/area/y").c_str(), 0755) != 0) {
        return false;
      }
      WriteBytes(root + "/area/x/FILES.BBS", testing::LargeList());
      return testing::Exists(root + "/area/x/FILES.BBS");
    }));
    struct stat found {};
    ASSERT_EQ(stat((root + "/area/x").c_str(), &found), 0);
    NameExchanger exchanger(root + "/area", "x", "y");
    ASSERT_TRUE(exchanger.Swapping()) << "the account could not exchange its directories";
    const ProgramResult result = testing::RunDescfix({"area/x/FILES.BBS"}, root);
    exchanger.Stop();
    struct stat x {};
    ASSERT_EQ(stat((root + "/area/x").c_str(), &x), 0);
    const bool stayed = x.st_ino == found.st_ino;
    const std::vector<std::string> beside =
        testing::DirectoryEntries(root + (stayed ? "/area/x" : "/area/y"));
    const std::vector<std::string> expected =
        result.status == 0 ? std::vector<std::string>{"FILES.BAK", "FILES.BBS"}
                           : std::vector<std::string>{"FILES.BBS"};
    std::string wrong;
    if (beside != expected) {
      wrong += " the list's directory holds";
      for (const std::string& name : beside) {
        wrong += " " + name;
      }
      wrong += ";";
    }
    for (const std::string& name :
         testing::DirectoryEntries(root + (stayed ? "/area/y" : "/area/x"))) {
      wrong += " the other directory holds " + name + ";";
    }
    if (testing::Exists(root + "/DESCFIX.$$$")) {
      wrong += " DESCFIX.$$$ is left;";
    }
    if (result.status > 1) {
      wrong += " the run ended with status " + std::to_string(result.status) + ": " +
               result.standardOutput;
    }
    lost += !wrong.empty();
    ++ends[result.status == 0 ? "converted" : "refused"];
    EXPECT_EQ(wrong, "") << "run " << run + 1;
  }
  std::string tally;
  for (const auto& [end, runs] : ends) {
    tally += "\n  " + std::to_string(runs) + " " + end;
  }
  EXPECT_EQ(lost, 0) << lost << " of " << kSwapRuns << " runs lost; the runs ended:" << tally;
}

// --- What the account does to its own area during the run ----------------------------------------

// The account acts in its area at a moment of root's run over two areas: the first area's list
// may be refused, with its reason, but the run goes on and converts the second, and leaves no
// DESCFIX.$$$ behind.
struct AreaActionCase {
  std::string name;
  // The entry in the area whose event (inotify's mask) is the moment.
  std::string entry;
  std::uint32_t moment;
  std::function<bool(const std::string& area)> act;
  friend std::ostream& operator<<(std::ostream& out, const AreaActionCase& c) {
    return out << c.name;
  }
};

class AreaActionTest : public AreaTest, public ::testing::WithParamInterface<AreaActionCase> {};

// Forks the account, which waits for the moment in `area` and acts then; its status says whether
// it acted.
pid_t ActAtTheMoment(const std::string& area, const AreaActionCase& c, int ready) {
  const pid_t child = fork();
  if (child != 0) {
    return child;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const bool became = setgroups(0, nullptr) == 0 &&
                      setresgid(kAccountGroup, kAccountGroup, kAccountGroup) == 0 &&
                      setresuid(kAccount, kAccount, kAccount) == 0;
  const int watch = inotify_init1(IN_CLOEXEC);
  const char watching =
      became && watch >= 0 && inotify_add_watch(watch, area.c_str(), c.moment) >= 0 ? 1 : 0;
  if (write(ready, &watching, 1) != 1 || watching == 0) {
    _exit(2);
  }
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t count = read(watch, events, sizeof events);
    if (count <= 0) {
      _exit(2);
    }
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && c.entry == event->name) {
        _exit(c.act(area) ? 0 : 2);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST_P(AreaActionTest, RefusesThatListAloneAndGoesOn) {
  const AreaActionCase& c = GetParam();
  int acted = 0;
  for (int run = 0; run < 20 && acted < 3; ++run) {
    testing::ScratchDirectory work;
    fs::permissions(work.Root(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string root = work.Root();
    for (const char* area : {"/area1", "/area2"}) {
      ASSERT_EQ(mkdir((root + area).c_str(), 0755), 0);
      WriteBytes(root + area + "/FILES.BBS", testing::LargeList());
      for (const std::string& path : {root + area, root + area + "/FILES.BBS"}) {
        ASSERT_EQ(chown(path.c_str(), kAccount, kAccountGroup), 0);
      }
    }
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t account = ActAtTheMoment(root + "/area1", c, ready[1]);
    close(ready[1]);
    char watching = 0;
    ASSERT_EQ(read(ready[0], &watching, 1), 1);
    close(ready[0]);
    ASSERT_EQ(watching, 1) << "the account could not watch its area";
    const ProgramResult result =
        testing::RunDescfix({"-q", "area1/FILES.BBS", "area2/FILES.BBS"}, root);
    // Whatever has not come by the end of the run will not come.
    kill(account, SIGKILL);
    int status = 0;
    waitpid(account, &status, 0);
    acted += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(result.status == 0 || result.status == 1)
        << "run " << run + 1 << " ended with " << result.status << ": " << result.standardOutput
        << result.standardError;
    EXPECT_EQ(result.standardOutput, "") << "run " << run + 1;
    EXPECT_EQ(ReadBytes(root + "/area2/FILES.BBS"), testing::Converted(testing::LargeList()))
        << "run " << run + 1 << ": " << result.standardError;
    EXPECT_EQ(ReadBytes(root + "/area2/FILES.BAK"), testing::LargeList());
    EXPECT_FALSE(testing::Exists(root + "/DESCFIX.$$$")) << "run " << run + 1;
    const std::string list = ReadBytes(root + "/area1/FILES.BBS");
    EXPECT_TRUE(list == testing::LargeList() || list == testing::Converted(testing::LargeList()) ||
                list == "the account's own\r\n")
        << "run " << run + 1 << ": the first list is neither its text nor converted";
  }
  EXPECT_GT(acted, 0) << "the account never acted during a run";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, AreaActionTest,
    ::testing::Values(
        AreaActionCase{"RemovesTheJournal", "FILES.BAK", IN_MOVED_TO,
                       [](const std::string& area) {
                         return unlink((area + "/FILES.BBS.descfix-unfinished").c_str()) == 0;
                       }},
        AreaActionCase{"MakesTheListReadOnly", "FILES.BAK", IN_MOVED_TO,
                       [](const std::string& area) {
                         return chmod((area + "/FILES.BBS").c_str(), 0444) == 0;
                       }},
        AreaActionCase{"RenamesAFileOverTheList", "FILES.BBS", IN_MODIFY,
                       [](const std::string& area) {
                         WriteBytes(area + "/OWN.BBS", "the account's own\r\n");
                         return rename((area + "/OWN.BBS").c_str(),
                                       (area + "/FILES.BBS").c_str()) == 0;
                       }}),
    [](const auto& info) { return info.param.name; });

// --- Locks that a reading account takes ---------------------------------------------------------

// The account may read root's list and root's current directory, and holds an advisory lock
// (flock) on each for as long as it likes: the run converts the list all the same.
TEST_F(AreaTest, LocksAReadingAccountHoldsKeepNoRunOut) {
  MakeDirectory("area", 0755);
  WriteBytes(Path("area/FILES.BBS"), kList);
  ASSERT_EQ(chmod(Path("area/FILES.BBS").c_str(), 0644), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    const int list = open(Path("area/FILES.BBS").c_str(), O_RDONLY | O_CLOEXEC);
    const int here = open(work_.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool became = setgroups(0, nullptr) == 0 &&
                        setresgid(kAccountGroup, kAccountGroup, kAccountGroup) == 0 &&
                        setresuid(kAccount, kAccount, kAccount) == 0;
    // Opened again as the account, so that the locks are the account's own opens.
    const int listAgain = open(Path("area/FILES.BBS").c_str(), O_RDONLY | O_CLOEXEC);
    const int hereAgain = open(work_.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(list);
    close(here);
    const char held = became && listAgain >= 0 && hereAgain >= 0 &&
                              flock(listAgain, LOCK_EX | LOCK_NB) == 0 &&
                              flock(hereAgain, LOCK_EX | LOCK_NB) == 0
                          ? 1
                          : 0;
    if (write(ready[1], &held, 1) != 1) {
      _exit(1);
    }
    pause();
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  const ProgramResult result = testing::RunDescfix({"area/FILES.BBS"}, work_.Root());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_EQ(held, 1) << "the account could not lock the list and the directory";
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(ReadBytes(Path("area/FILES.BBS")), testing::Converted(kList));
  EXPECT_EQ(ReadBytes(Path("area/FILES.BAK")), kList);
  EXPECT_EQ(testing::DirectoryEntries(Path("area")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// Two runs of the account in one directory share its temporary file, whatever their
// environments say: one started from a login, with a run-time directory, and one from cron,
// without. The second is refused while the first works.
TEST_F(AreaTest, TwoRunsOfTheAccountInOneDirectoryShareTheirLocks) {
  MakeDirectory("area", 0755);
  ASSERT_EQ(chown(Path("area").c_str(), kAccount, kAccountGroup), 0);
  MakeDirectory("runtime", 0700);
  ASSERT_EQ(chown(Path("runtime").c_str(), kAccount, kAccountGroup), 0);
  const std::string list = testing::VeryLargeList();
  WriteBytes(Path("area/FILES.BBS"), list);
  WriteBytes(Path("area/OTHER.BBS"), kList);
  ASSERT_EQ(chown(Path("area/FILES.BBS").c_str(), kAccount, kAccountGroup), 0);
  ASSERT_EQ(chown(Path("area/OTHER.BBS").c_str(), kAccount, kAccountGroup), 0);
  const std::vector<std::string> asAccount = {"setpriv", "--reuid=65534", "--regid=65534",
                                              "--clear-groups", "env"};
  testing::RunOptions fromALogin;
  fromALogin.launcher = asAccount;
  fromALogin.launcher.push_back("XDG_RUNTIME_DIR=" + Path("runtime"));
  testing::RunOptions fromCron;
  fromCron.launcher = asAccount;
  fromCron.launcher.insert(fromCron.launcher.end(), {"-u", "XDG_RUNTIME_DIR"});
  testing::StartedProgram started = testing::StartDescfix({"FILES.BBS"}, Path("area"), fromALogin);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!testing::Exists(Path("area/DESCFIX.$$$")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const ProgramResult second = testing::RunDescfix({"OTHER.BBS"}, Path("area"), fromCron);
  const ProgramResult first = testing::WaitFor(started);
  EXPECT_EQ(second.status, 1) << second.standardError;
  EXPECT_EQ(second.standardOutput, "");
  EXPECT_EQ(second.standardError,
            ExpectedScreen({.message = " DESCFIX.$$$ is in use by another run!",
                            .below = "OTHER.BBS: DESCFIX.$$$ is in use by another run!"}));
  EXPECT_EQ(ReadBytes(Path("area/OTHER.BBS")), kList);
  EXPECT_EQ(first.status, 0) << first.standardError;
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BBS")), testing::Converted(list)));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BAK")), list));
  EXPECT_EQ(testing::DirectoryEntries(Path("area")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "OTHER.BBS"}));
}

// Root's run finds the journal of the account's run at work on the account's list (stopped just
// after it made it), and is held before it locks it; the account's run goes on and ends
// meanwhile, and removes its journal. The journal
// root's run then locks names nothing: it is a finished run's, and the list is the account's
// converted one, which root's run leaves as it is.
TEST_F(AreaTest, AJournalItsRunRemovedMeanwhileIsAFinishedRuns) {
  MakeDirectory("area", 0755);
  ASSERT_EQ(chown(Path("area").c_str(), kAccount, kAccountGroup), 0);
  const std::string list = testing::VeryLargeList();
  WriteBytes(Path("area/FILES.BBS"), list);
  ASSERT_EQ(chown(Path("area/FILES.BBS").c_str(), kAccount, kAccountGroup), 0);
  testing::RunOptions asAccount;
  asAccount.launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  testing::StartedProgram accountsRun =
      testing::StartDescfix({"FILES.BBS"}, Path("area"), asAccount);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!testing::Exists(Path("area/FILES.BBS.descfix-unfinished")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopped there, so that root's run comes to the journal before the account's run ends.
  kill(accountsRun.pid, SIGSTOP);
  testing::ScratchDirectory markers;
  const std::string marker = markers.Path("root");
  testing::FaultyFileSystem files;
  files.BeforeCall({testing::Call::kLockOpen, "area/FILES.BBS.descfix-unfinished"},
                   [&] { testing::HoldUntilReleased(marker); });
  testing::StartedProgram rootsRun =
      testing::StartInProcess({"area/FILES.BBS"}, work_.Root(), files);
  const bool held = testing::WaitUntilHeld(marker);
  kill(accountsRun.pid, SIGCONT);
  const ProgramResult account = testing::WaitFor(accountsRun);
  testing::Release(marker);
  const ProgramResult root = testing::WaitFor(rootsRun);
  ASSERT_TRUE(held) << "root's run did not come to the account's journal: " << root.standardError;
  EXPECT_EQ(account.status, 0) << account.standardError;
  EXPECT_EQ(root.status, 0) << root.standardError;
  EXPECT_EQ(root.standardOutput, "");
  EXPECT_EQ(root.standardError,
            ExpectedScreen(
                {.list = "area/FILES.BBS",
                 .backupShown = false,
                 .lineCount = "3000000",
                 .notice = "  Finished: 3000000 lines read, 0 rewritten.. list left as it was."}));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BBS")), testing::Converted(list)));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BAK")), list));
  EXPECT_EQ(testing::DirectoryEntries(Path("area")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// Where the system has no place for the run's own locks (here /run, made read-only in a mount
// namespace of the run's own), the run locks the file itself: it is not made to fail, and a run
// that holds the list still keeps it out.
TEST_F(AreaTest, WithoutALockDirectoryTheListItselfIsLocked) {
  if (std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "unshare -m cannot make a mount namespace here (package util-linux)";
  }
  WriteBytes(Path("FILES.BBS"), kList);
  testing::RunOptions withoutRun;
  withoutRun.launcher = {"unshare", "-m", "sh", "-c",
                         "mount -t tmpfs -o ro descfix-test /run && exec \"$0\" \"$@\""};
  const int held = open(Path("FILES.BBS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root(), withoutRun);
  close(held);
  EXPECT_EQ(result.status, 1) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = " FILES.BBS is in use by another run!",
                                                  .below = "FILES.BBS is in use by another run!"}));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
  result = testing::RunDescfix({"FILES.BBS"}, work_.Root(), withoutRun);
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), testing::Converted(kList));
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
}

// --- Links on the way, in a chain ---------------------------------------------------------------

// A list named through links, each of them root's or the account's, in directories that the
// account may write or not: a link is followed only where the account can neither have made it
// nor have put it there, and the list reached otherwise is refused, its chain and its target as
// they were.
struct ChainCase {
  std::string name;
  // Lays out the links and files under the test's directory; the list's name from there.
  std::function<std::string(AreaTest&)> arrange;
  // The file the list's name leads to in the end, and whether the run converts it.
  std::string target;
  bool followed;
  friend std::ostream& operator<<(std::ostream& out, const ChainCase& c) { return out << c.name; }
};

class LinkChainTest : public AreaTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(LinkChainTest, FollowsOnlyLinksNoOtherAccountControls) {
  const std::string list = GetParam().arrange(*this);
  const std::string targetBytes = ReadBytes(Path(GetParam().target));
  const std::map<std::string, std::string> before = TreeOf(work_.Root());
  for (const bool check : {true, false}) {
    std::vector<std::string> arguments{list};
    if (check) {
      arguments.insert(arguments.begin(), "--check");
    }
    const ProgramResult result = testing::RunDescfix(arguments, work_.Root());
    const std::string row = " " + list + kThroughALink;
    if (GetParam().followed) {
      EXPECT_EQ(result.status, check ? 1 : 0) << check;
      EXPECT_EQ(result.standardError.find(row), std::string::npos) << check;
      continue;
    }
    EXPECT_EQ(result.status, check ? 2 : 1) << check;
    EXPECT_EQ(result.standardOutput, "") << check;
    EXPECT_EQ(result.standardError, ExpectedScreen({.message = row, .below = row.substr(1)}))
        << check;
    EXPECT_EQ(TreeOf(work_.Root()), before) << check;
  }
  if (GetParam().followed) {
    EXPECT_EQ(ReadBytes(Path(GetParam().target)), testing::Converted(targetBytes));
    const std::string backup = list.substr(0, list.size() - 3) + "BAK";
    EXPECT_EQ(ReadBytes(Path(backup)), targetBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, LinkChainTest,
    ::testing::Values(
        // Root's link leads to a name in the account's area, where the account put its own
        // link to root's file.
        ChainCase{"RootsLinkToTheAccountsLink",
                  [](AreaTest& test) {
                    test.MakeRootsFile("SECRET.BBS", kRootsList);
                    test.MakeDirectory("links", 0755);
                    test.MakeDirectory("area7", 0777);
                    EXPECT_TRUE(AsTheAccount([&] {
                      return symlink(test.Path("SECRET.BBS").c_str(),
                                     test.Path("area7/FILES.BBS").c_str()) == 0;
                    }));
                    fs::create_symlink("../area7/FILES.BBS", test.Path("links/AREA7.BBS"));
                    return std::string("links/AREA7.BBS");
                  },
                  "SECRET.BBS", false},
        // The account's link to root's directory, as a directory on the way.
        ChainCase{"TheAccountsLinkToADirectory",
                  [](AreaTest& test) {
                    test.MakeDirectory("private", 0700);
                    test.MakeRootsFile("private/FILES.BBS", kRootsList);
                    test.MakeDirectory("area", 0777);
                    EXPECT_TRUE(AsTheAccount([&] {
                      return symlink(test.Path("private").c_str(), test.Path("area/x").c_str()) ==
                             0;
                    }));
                    return std::string("area/x/FILES.BBS");
                  },
                  "private/FILES.BBS", false},
        // Root's own link, in a directory where the account may rename another in its place.
        ChainCase{"RootsLinkInADirectoryTheAccountWrites",
                  [](AreaTest& test) {
                    test.MakeRootsFile("SECRET.BBS", kRootsList);
                    test.MakeDirectory("area", 0777);
                    fs::create_symlink("../SECRET.BBS", test.Path("area/FILES.BBS"));
                    return std::string("area/FILES.BBS");
                  },
                  "SECRET.BBS", false},
        // Root's link in a sticky directory of root's: only root may rename it.
        ChainCase{"RootsLinkInAStickyDirectory",
                  [](AreaTest& test) {
                    WriteBytes(test.Path("LIST.BBS"), kList);
                    test.MakeDirectory("area", 01777);
                    fs::create_symlink("../LIST.BBS", test.Path("area/FILES.BBS"));
                    return std::string("area/FILES.BBS");
                  },
                  "LIST.BBS", true},
        // Root's links through root's directories, one leading to the next.
        ChainCase{"RootsLinksOneAfterAnother",
                  [](AreaTest& test) {
                    WriteBytes(test.Path("LIST.BBS"), kList);
                    test.MakeDirectory("links", 0755);
                    test.MakeDirectory("more", 0755);
                    fs::create_symlink("../LIST.BBS", test.Path("more/NEXT.BBS"));
                    fs::create_symlink(test.Path("more/NEXT.BBS"), test.Path("links/AREA7.BBS"));
                    return std::string("links/AREA7.BBS");
                  },
                  "LIST.BBS", true}),
    [](const auto& info) { return info.param.name; });

// --- A FIFO or a device at the list's name ----------------------------------------------------

// Root's link, in root's directory, leads to a list that is converted; between two runs it is
// pointed at a FIFO with no writer, or at a device. Neither the next conversion nor a check
// opens it to read or write: a watch on it sees no open, and each run returns, where an open for
// reading of the FIFO would wait for a writer. Nor does a run while the link is swapped, as
// fast as it can be, with one to the node: the node met at any look is looked at only.
struct NodeCase {
  std::string name;
  // Makes the node at the path.
  std::function<int(const std::string&)> make;
  friend std::ostream& operator<<(std::ostream& out, const NodeCase& c) { return out << c.name; }
};

class NeverOpenedTest : public AreaTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NeverOpenedTest, IsRefusedWithoutAnOpen) {
  WriteBytes(Path("LIST.BBS"), kList);
  fs::create_symlink("LIST.BBS", Path("FILES.BBS"));
  ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(ReadBytes(Path("LIST.BBS")), testing::Converted(kList));
  ASSERT_EQ(GetParam().make(Path("NODE")), 0) << std::strerror(errno);
  fs::remove(Path("FILES.BBS"));
  fs::create_symlink("NODE", Path("FILES.BBS"));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, Path("NODE").c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
  const std::map<std::string, std::string> before = TreeOf(work_.Root());
  result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = " FILES.BBS" + kNotARegularFile,
                                                  .below = "FILES.BBS" + kNotARegularFile}));
  result = testing::RunDescfix({"--check", "FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = " FILES.BBS" + kNotARegularFile,
                                                  .below = "FILES.BBS" + kNotARegularFile}));
  EXPECT_EQ(TreeOf(work_.Root()), before);
  fs::create_symlink("LIST.BBS", Path("SPARE.BBS"));
  NameExchanger exchanger(work_.Root(), "FILES.BBS", "SPARE.BBS", true);
  ASSERT_TRUE(exchanger.Swapping());
  for (int run = 0; run < kSwapRuns; ++run) {
    std::vector<std::string> arguments{"FILES.BBS"};
    if (run % 2 != 0) {
      arguments.insert(arguments.begin(), "--check");
    }
    // Whatever it met, it returned: a check that finds no regular file at its second look ends
    // with the run-time error of a file that cannot be opened.
    result = testing::RunDescfix(arguments, work_.Root());
    EXPECT_EQ(result.signal, 0) << "run " << run + 1;
    EXPECT_TRUE(result.standardOutput.empty() ||
                (run % 2 != 0 && result.standardOutput == "Runtime error 005 at 0004:0090.\r\n"))
        << "run " << run + 1 << ": " << result.standardOutput;
  }
  exchanger.Stop();
  char events[4096];
  EXPECT_EQ(read(watch, events, sizeof events), -1) << "the node was opened";
  EXPECT_EQ(errno, EAGAIN);
  close(watch);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NeverOpenedTest,
    ::testing::Values(
        NodeCase{"FifoWithoutAWriter",
                 [](const std::string& path) { return mkfifo(path.c_str(), 0600); }},
        // The null device's numbers: an open of it acts on nothing, and is seen all the same.
        NodeCase{"Device",
                 [](const std::string& path) {
                   return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
                 }}),
    [](const auto& info) { return info.param.name; });

// --- Access lists -----------------------------------------------------------------------------

// The access list of the file at the path as getfacl shows it, without its header; empty where
// getfacl cannot tell.
std::string AccessListOf(const std::string& path) {
  const std::string command = "getfacl --omit-header --absolute-names '" + path + "' 2>/dev/null";
  FILE* const pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "";
  }
  std::string shown;
  char block[512];
  for (std::size_t count; (count = fread(block, 1, sizeof block, pipe)) > 0;) {
    shown.append(block, count);
  }
  pclose(pipe);
  return shown;
}

bool SetAccessList(const std::string& options, const std::string& path) {
  return std::system(("setfacl " + options + " '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Root's list in a directory of root's whose default access list names the account: the backup
// takes no entry from it, and has the list's own access list, whatever it is; so the account
// reads the backup exactly where it reads the list.
struct AccessCase {
  std::string name;
  // setfacl's options for the list's own access list; none for a list with none.
  std::string listAccess;
  friend std::ostream& operator<<(std::ostream& out, const AccessCase& c) { return out << c.name; }
};

class AccessListTest : public AreaTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessListTest, TheBackupHasTheListsAccessAlone) {
  MakeDirectory("area", 0755);
  WriteBytes(Path("area/FILES.BBS"), kRootsList);
  ASSERT_EQ(chmod(Path("area/FILES.BBS").c_str(), 0640), 0);
  if (!SetAccessList("-d -m u:" + std::to_string(kAccount) + ":rw", Path("area")) ||
      (!GetParam().listAccess.empty() &&
       !SetAccessList(GetParam().listAccess, Path("area/FILES.BBS")))) {
    GTEST_SKIP() << "setfacl cannot give access lists here (package acl, or the file system)";
  }
  const std::string listAccess = AccessListOf(Path("area/FILES.BBS"));
  const bool accountReadsTheList = TheAccountCanRead(Path("area/FILES.BBS"));
  const ProgramResult result = testing::RunDescfix({"area/FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(ReadBytes(Path("area/FILES.BAK")), kRootsList);
  EXPECT_EQ(ReadBytes(Path("area/FILES.BBS")), testing::Converted(kRootsList));
  EXPECT_EQ(AccessListOf(Path("area/FILES.BAK")), listAccess);
  EXPECT_EQ(AccessListOf(Path("area/FILES.BBS")), listAccess);
  EXPECT_EQ(TheAccountCanRead(Path("area/FILES.BAK")), accountReadsTheList);
  EXPECT_EQ(testing::DirectoryEntries(Path("area")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessListTest,
    ::testing::Values(AccessCase{"WithNone", ""},
                      // Another account may read the list, which its permission bits do not say.
                      AccessCase{"OfItsOwn", "-m u:4242:r,g::-"},
                      // The account itself may not, whatever the directory's default says.
                      AccessCase{"ThatShutsTheAccountOut", "-m u:65534:-"}),
    [](const auto& info) { return info.param.name; });

// --- Hard links --------------------------------------------------------------------------------

// fs.protected_hardlinks set for the test's time, and put back as it was.
class HardLinkSetting {
 public:
  explicit HardLinkSetting(const char* value) {
    before_ = ReadBytes(kPath);
    set_ = !before_.empty() && Write(value);
  }
  ~HardLinkSetting() {
    if (set_) {
      Write(before_);
    }
  }
  HardLinkSetting(const HardLinkSetting&) = delete;
  HardLinkSetting& operator=(const HardLinkSetting&) = delete;
  bool Set() const { return set_; }

 private:
  static constexpr const char* kPath = "/proc/sys/fs/protected_hardlinks";
  static bool Write(const std::string& value) {
    FILE* const file = std::fopen(kPath, "w");
    if (file == nullptr) {
      return false;
    }
    const bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
  }
  std::string before_;
  bool set_ = false;
};

// With the system's rule for hard links off, the account gives root's 0600 file a name in its own
// directory: named as a list, it is refused, and root's file stays as it was. Root's own list
// with two names in root's directory is converted.
struct HardLinkCase {
  std::string name;
  std::function<std::string(AreaTest&)> arrange;
  std::string target;
  bool converted;
  friend std::ostream& operator<<(std::ostream& out, const HardLinkCase& c) {
    return out << c.name;
  }
};

class HardLinkTest : public AreaTest, public ::testing::WithParamInterface<HardLinkCase> {};

TEST_P(HardLinkTest, ConvertsOnlyAListOfItsDirectorysOwner) {
  HardLinkSetting setting("0\n");
  if (!setting.Set()) {
    GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  }
  const std::string list = GetParam().arrange(*this);
  ASSERT_FALSE(list.empty()) << "the case could not be laid out";
  const std::string targetBytes = ReadBytes(Path(GetParam().target));
  const std::map<std::string, std::string> before = TreeOf(work_.Root());
  const ProgramResult result = testing::RunDescfix({list}, work_.Root());
  EXPECT_EQ(result.standardOutput, "");
  if (GetParam().converted) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(Path(GetParam().target)), testing::Converted(targetBytes));
    return;
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(
      result.standardError,
      ExpectedScreen(
          {.message = " " + list + " is hard-linked, not its directory owner's.. list not changed!",
           .below = list + " is hard-linked, not its directory owner's.. list not changed!"}));
  EXPECT_EQ(TreeOf(work_.Root()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HardLinkTest,
    ::testing::Values(HardLinkCase{"TheAccountsNameForRootsFile",
                                   [](AreaTest& test) {
                                     test.MakeRootsFile("SECRET.BBS", kRootsList);
                                     test.MakeDirectory("area", 0755);
                                     EXPECT_EQ(
                                         chown(test.Path("area").c_str(), kAccount, kAccountGroup),
                                         0);
                                     const bool linked = AsTheAccount([&] {
                                       return link(test.Path("SECRET.BBS").c_str(),
                                                   test.Path("area/FILES.BBS").c_str()) == 0;
                                     });
                                     return linked ? std::string("area/FILES.BBS") : "";
                                   },
                                   "SECRET.BBS", false},
                      HardLinkCase{"RootsListWithTwoNames",
                                   [](AreaTest& test) {
                                     WriteBytes(test.Path("LIST.BBS"), kList);
                                     fs::create_hard_link(test.Path("LIST.BBS"),
                                                          test.Path("FILES.BBS"));
                                     return std::string("FILES.BBS");
                                   },
                                   "LIST.BBS", true}),
    [](const auto& info) { return info.param.name; });

// --- A sparse list ------------------------------------------------------------------------------

// A list of one entry and then a hole of a terabyte, which takes no block: a conversion and a
// check refuse it at once, reading none of it, and nothing is made.
TEST_F(AreaTest, ASparseListIsRefusedUnread) {
  constexpr off_t kTerabyte = off_t{1} << 40;
  WriteBytes(Path("FILES.BBS"), kList);
  if (truncate(Path("FILES.BBS").c_str(), kTerabyte) != 0) {
    GTEST_SKIP() << "the scratch directory's file system holds no file of a terabyte: "
                 << std::strerror(errno);
  }
  // Its size, its blocks and its time: reading it whole would take hours, and never change them.
  const auto entries = [&] {
    std::map<std::string, std::string> described;
    for (const std::string& name : testing::DirectoryEntries(work_.Root())) {
      struct stat status {};
      lstat(Path(name).c_str(), &status);
      described[name] = std::to_string(status.st_size) + " " + std::to_string(status.st_blocks) +
                        " " + std::to_string(status.st_mtim.tv_sec) + "." +
                        std::to_string(status.st_mtim.tv_nsec);
    }
    return described;
  };
  const std::map<std::string, std::string> before = entries();
  const std::string row = " FILES.BBS is not a text list: it has a hole.. list not changed!";
  ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = row, .below = row.substr(1)}));
  result = testing::RunDescfix({"--check", "FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = row, .below = row.substr(1)}));
  EXPECT_EQ(entries(), before);
  const int fd = open(Path("FILES.BBS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string head(kList.size(), '\0');
  EXPECT_EQ(read(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  close(fd);
  EXPECT_EQ(head, kList);
}

}  // namespace
}  // namespace descfix
