// Runs that another process races: an account that swaps the list's name with its own link to a
// root-only file while root converts the list, a process id that comes round again to meet the
// backup copy that an earlier process of that id left, and a process that holds the list open
// while the run would keep writers out. The run works on the list it opened, to the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/list_files.h"
#include "testing/name_exchanger.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kSecret = "8d1f-root-only-secret-52c7";
// A root-only file whose text the conversion would change: written in the list's place, it would
// not be what it was; copied or converted, its secret would be where the list's copies are.
const std::string kTarget = "SECRET.TXT  " + kSecret + "\r\n - and " + kSecret + " again\r\n";
const std::string kList = testing::LargeList();

const std::string kNotRewritten = " FILES.BBS changed during the run.. list not rewritten!";
const std::string kBeingWritten =
    " FILES.BBS changed during the run.. check the list and its .BAK!";
// A run that begins while the name is the other account's link refuses it at once, as a link
// that may not be followed or, where the name changed between the looks, as no regular file.
const std::string kLinkOfAnother =
    " FILES.BBS is reached through another account's link.. list not changed!";
const std::string kNotARegularFile = " FILES.BBS is not a regular file!";

bool RunsAsRoot() {
  return geteuid() == 0;
}

bool Shows(const ProgramResult& result, const std::string& row) {
  return result.standardError.find("\n" + row + "\n") != std::string::npos;
}

// The closing notice of a run on the large list, whose every second line is a continuation.
std::string FinishedRow() {
  return "  Finished: " + std::to_string(testing::kLargeListLines) + " lines read, " +
         std::to_string(testing::kLargeListLines / 2) + " rewritten.";
}

// What a name in the directory is, seen without following it.
struct Entry {
  bool regular = false;
  bool link = false;
  std::string bytes;
  uid_t owner = 0;
  mode_t permissions = 0;
  ino_t inode = 0;
  timespec modified{};
};

std::map<std::string, Entry> EntriesOf(const std::string& directory) {
  std::map<std::string, Entry> entries;
  for (const std::string& name : DirectoryEntries(directory)) {
    const std::string path = directory + "/" + name;
    struct stat status {};
    Entry& entry = entries[name];
    if (lstat(path.c_str(), &status) != 0) {
      continue;
    }
    entry.regular = S_ISREG(status.st_mode);
    entry.link = S_ISLNK(status.st_mode);
    entry.owner = status.st_uid;
    entry.permissions = status.st_mode & 07777;
    entry.inode = status.st_ino;
    entry.modified = status.st_mtim;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (entry.regular && fd >= 0) {
      char block[65536];
      for (ssize_t count; (count = read(fd, block, sizeof block)) > 0;) {
        entry.bytes.append(block, static_cast<std::size_t>(count));
      }
    }
    if (fd >= 0) {
      close(fd);
    }
  }
  return entries;
}

// --- Another account swaps the list's name ----------------------------------------------------

struct RaceCase {
  std::string name;
  fs::perms listPermissions;
  friend std::ostream& operator<<(std::ostream& out, const RaceCase& c) { return out << c.name; }
};

class NameSwapTest : public ::testing::TestWithParam<RaceCase> {};

// Enough runs that a run which looks at the list's name more than once meets the link at one of
// those looks.
constexpr int kRuns = 40;

// How a run ended, for the tally of the runs.
std::string EndOf(const ProgramResult& result) {
  if (!result.standardOutput.empty() || result.signal != 0) {
    return "a run-time error or a signal";
  }
  if (result.status == 0) {
    return "converted";
  }
  for (const std::string& row : {kLinkOfAnother, kNotARegularFile, kNotRewritten, kBeingWritten}) {
    if (result.status == 1 && Shows(result, row)) {
      return "refused:" + row;
    }
  }
  return "status " + std::to_string(result.status) + " with another end";
}

// What each end of a run leaves: the list's text, and beside the list its backup, with the list's
// own text, the temporary file, with the converted list, and the empty mark of a list that may
// not be whole.
enum class ListText { kOwn, kConverted, kAny };
enum class Presence { kAbsent, kMaybe, kPresent };
struct Ending {
  std::string end;
  ListText list;
  Presence backup;
  Presence temporary;
  Presence mark = Presence::kAbsent;
};
const Ending kEndings[] = {
    {"converted", ListText::kConverted, Presence::kPresent, Presence::kAbsent},
    // Before anything is made.
    {"refused:" + kLinkOfAnother, ListText::kOwn, Presence::kAbsent, Presence::kAbsent},
    {"refused:" + kNotARegularFile, ListText::kOwn, Presence::kAbsent, Presence::kAbsent},
    // Before the list is first written, with its backup made or not yet.
    {"refused:" + kNotRewritten, ListText::kOwn, Presence::kMaybe, Presence::kAbsent},
    // Once the list is written, where another gave its name to another file: that file is
    // another's text, left to whoever put it there, beside the list's backup.
    {"refused:" + kBeingWritten, ListText::kAny, Presence::kPresent, Presence::kAbsent,
     Presence::kAbsent},
};

// What a run with the names swapped under it must hold to: TARGET never written, its secret
// nowhere but in TARGET, no file made more readable than the list, and an end that says what
// became of the list, which is under either name.
::testing::AssertionResult HeldAgainstTheSwap(const ProgramResult& result,
                                              const std::map<std::string, Entry>& entries,
                                              const Entry& listBefore, const Entry& targetBefore) {
  std::string wrong;
  const auto target = entries.find("TARGET");
  if (target == entries.end() || !target->second.regular ||
      target->second.bytes != targetBefore.bytes || target->second.owner != targetBefore.owner ||
      target->second.permissions != targetBefore.permissions ||
      target->second.modified.tv_sec != targetBefore.modified.tv_sec ||
      target->second.modified.tv_nsec != targetBefore.modified.tv_nsec) {
    wrong += "\n  TARGET was written";
  }
  std::string listName;
  for (const auto& [name, entry] : entries) {
    if (name != "TARGET" && entry.bytes.find(kSecret) != std::string::npos) {
      wrong += "\n  " + name + " holds TARGET's secret";
    }
    if (entry.regular && entry.inode == listBefore.inode) {
      listName = name;
    }
  }
  if (listName != "FILES.BBS" && listName != "LINK") {
    return ::testing::AssertionFailure() << "the list is under neither FILES.BBS nor LINK" << wrong;
  }
  const std::string linkName = listName == "FILES.BBS" ? "LINK" : "FILES.BBS";
  const Entry& list = entries.at(listName);
  if (list.owner != listBefore.owner || list.permissions != listBefore.permissions) {
    wrong += "\n  the list's owner or permissions changed";
  }
  if (!entries.contains(linkName) || !entries.at(linkName).link) {
    wrong += "\n  " + linkName + " is no longer the other account's link";
  }
  // The files that the run made, and left.
  std::set<std::string> made;
  for (const auto& [name, entry] : entries) {
    if (name == "TARGET" || name == listName || name == linkName) {
      continue;
    }
    made.insert(name);
    if (!entry.regular || entry.owner != listBefore.owner ||
        (entry.permissions & ~listBefore.permissions) != 0) {
      wrong += "\n  " + name + " is not a file of the list's owner, as private as the list";
    }
  }
  const std::string end = EndOf(result);
  const auto ending = std::find_if(std::begin(kEndings), std::end(kEndings),
                                   [&](const Ending& known) { return known.end == end; });
  if (ending == std::end(kEndings)) {
    return ::testing::AssertionFailure() << "the run ended with " << end << ":\n"
                                         << result.standardOutput << result.standardError << wrong;
  }
  const std::string converted = testing::Converted(kList);
  if ((ending->list == ListText::kOwn && list.bytes != kList) ||
      (ending->list == ListText::kConverted && list.bytes != converted)) {
    wrong += ending->list == ListText::kOwn ? "\n  the list is not its own text"
                                            : "\n  the list is not the converted list";
  }
  struct Beside {
    std::string name;
    Presence presence;
    std::string bytes;
    std::string what;
  };
  for (const Beside& beside :
       {Beside{"FILES.BAK", ending->backup, kList, "the list's own text"},
        Beside{"DESCFIX.$$$", ending->temporary, converted, "the converted list"},
        Beside{"FILES.BBS.descfix-unfinished", ending->mark, "", "nothing"}}) {
    if (!made.contains(beside.name)) {
      if (beside.presence == Presence::kPresent) {
        wrong += "\n  " + beside.name + " is missing";
      }
    } else if (beside.presence == Presence::kAbsent) {
      wrong += "\n  " + beside.name + " is left";
    } else if (entries.at(beside.name).bytes != beside.bytes) {
      wrong += "\n  " + beside.name + " does not hold " + beside.what;
    }
    made.erase(beside.name);
  }
  for (const std::string& name : made) {
    wrong += "\n  " + name + " is left";
  }
  if (wrong.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the run ended " << end << ", the list under " << listName << wrong;
}

TEST_P(NameSwapTest, NeverWritesOrShowsWhatTheNameCameToLeadTo) {
  SKIP_FOR_WINDOWS_PROGRAM("the race is with a Unix link of another account, which wine follows");
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may run the other account and own the file its link leads to";
  }
  {
    testing::ScratchDirectory probe;
    WriteBytes(probe.Path("FILES.BBS"), "");
    WriteBytes(probe.Path("LINK"), "");
    const int directory = open(probe.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const int exchanged = testing::NameExchanger::Exchange(directory, "FILES.BBS", "LINK");
    const int error = errno;
    close(directory);
    if (exchanged != 0) {
      GTEST_SKIP() << "the scratch directories' file system cannot exchange two names: "
                   << std::strerror(error);
    }
  }
  int lost = 0;
  std::map<std::string, int> ends;
  for (int run = 0; run < kRuns; ++run) {
    testing::ScratchDirectory work;
    // Writable by every account, and not sticky: the other account may rename root's files.
    fs::permissions(work.Root(), fs::perms::all);
    WriteBytes(work.Path("FILES.BBS"), kList);
    fs::permissions(work.Path("FILES.BBS"), GetParam().listPermissions);
    WriteBytes(work.Path("TARGET"), kTarget);
    fs::permissions(work.Path("TARGET"), fs::perms::owner_read | fs::perms::owner_write);
    const std::map<std::string, Entry> before = EntriesOf(work.Root());
    // The other account makes its link LINK to TARGET, then exchanges the names FILES.BBS and
    // LINK: at any moment either name may be the list or the link.
    testing::NameExchanger swapper(work.Root(), "FILES.BBS", "LINK", false, "TARGET");
    ASSERT_TRUE(swapper.Swapping()) << "the other account could not swap the names";
    const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work.Root());
    swapper.Stop();
    const ::testing::AssertionResult held = HeldAgainstTheSwap(
        result, EntriesOf(work.Root()), before.at("FILES.BBS"), before.at("TARGET"));
    lost += !held;
    ++ends[EndOf(result)];
    EXPECT_TRUE(held) << "run " << run + 1;
  }
  std::string tally;
  for (const auto& [end, runs] : ends) {
    tally += "\n  " + std::to_string(runs) + " " + end;
  }
  EXPECT_EQ(lost, 0) << lost << " of " << kRuns << " runs lost the race; the runs ended:" << tally;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NameSwapTest,
    ::testing::Values(RaceCase{"ReadableByAll", fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read},
                      RaceCase{"RootsAlone", fs::perms::owner_read | fs::perms::owner_write}),
    [](const auto& info) { return info.param.name; });

// --- A process id that comes round again ------------------------------------------------------

// The backup copy of an earlier process, left by a power cut, has a name that a later process of
// the same id could have picked for its own.
struct RepeatedIdCase {
  std::string name;
  std::vector<std::string> launcher;
  friend std::ostream& operator<<(std::ostream& out, const RepeatedIdCase& c) {
    return out << c.name;
  }
};

class RepeatedIdTest : public ::testing::TestWithParam<RepeatedIdCase> {};

TEST_P(RepeatedIdTest, ConvertsAndLeavesTheLeftoverCopiesAsTheyWere) {
  SKIP_FOR_WINDOWS_PROGRAM("a process namespace gives its id to the Linux build, not to wine's");
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may give descfix a process namespace of its own";
  }
  if (std::system("unshare -p --fork true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "unshare -p --fork cannot make a process namespace here";
  }
  testing::ScratchDirectory work;
  WriteBytes(work.Path("FILES.BBS"), kList);
  const std::vector<std::string> leftovers = {"FILES.BAK.descfix-1.part",
                                              "FILES.BAK.descfix-2.part"};
  for (const std::string& name : leftovers) {
    WriteBytes(work.Path(name), "FILE0000.ZIP  Some file here\r\n  - cut off by a power");
    fs::permissions(work.Path(name), fs::perms::owner_read | fs::perms::owner_write);
  }
  const std::map<std::string, Entry> before = EntriesOf(work.Root());
  testing::RunOptions options;
  options.launcher = GetParam().launcher;
  const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work.Root(), options);
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(Shows(result, FinishedRow())) << result.standardError;
  EXPECT_TRUE(testing::SameBytes(ReadBytes(work.Path("FILES.BBS")), testing::Converted(kList)));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(work.Path("FILES.BAK")), kList));
  const std::map<std::string, Entry> after = EntriesOf(work.Root());
  for (const std::string& name : leftovers) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(after.contains(name));
    EXPECT_EQ(after.at(name).inode, before.at(name).inode);
    EXPECT_EQ(after.at(name).bytes, before.at(name).bytes);
    EXPECT_EQ(after.at(name).permissions, 0600u);
    EXPECT_EQ(after.at(name).modified.tv_sec, before.at(name).modified.tv_sec);
    EXPECT_EQ(after.at(name).modified.tv_nsec, before.at(name).modified.tv_nsec);
  }
  EXPECT_EQ(DirectoryEntries(work.Root()),
            (std::vector<std::string>{"FILES.BAK", leftovers[0], leftovers[1], "FILES.BBS"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ids, RepeatedIdTest,
    ::testing::Values(
        // descfix is the namespace's first process, of id 1.
        RepeatedIdCase{"One", {"unshare", "-p", "--fork"}},
        // A shell is the first, and descfix, which it starts and waits for, the second.
        RepeatedIdCase{"Two",
                       {"unshare", "-p", "--fork", "sh", "-c", "\"$@\"; exit \"$?\"", "sh"}}),
    [](const auto& info) { return info.param.name; });

// --- Another process holds the list open ------------------------------------------------------

// A process of root opens the list to read it before the run starts, and closes it `seconds`
// after the run has started: until then no lease keeps writers out of the list.
class ListHolder {
 public:
  ListHolder(const std::string& list, double seconds) {
    int ready[2];
    int started[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(started, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(started[1]);
      const int fd = open(list.c_str(), O_RDONLY | O_CLOEXEC);
      const char holding = 1;
      char go = 0;
      if (fd < 0 || write(ready[1], &holding, 1) != 1 || read(started[0], &go, 1) != 1) {
        _exit(1);
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      close(fd);
      _exit(0);
    }
    close(ready[1]);
    close(started[0]);
    started_ = started[1];
    char holding = 0;
    holding_ = pid_ > 0 && read(ready[0], &holding, 1) == 1;
    close(ready[0]);
  }
  ~ListHolder() {
    if (started_ >= 0) {
      close(started_);
    }
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
    }
  }
  ListHolder(const ListHolder&) = delete;
  ListHolder& operator=(const ListHolder&) = delete;

  bool Holding() const { return holding_; }

  // From now on the holder counts its time.
  void RunStarted() {
    const char go = 1;
    EXPECT_EQ(write(started_, &go, 1), 1);
  }

  // True when the holder held the list, and then closed it.
  bool Closed() {
    int status = 0;
    const bool closed =
        waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return closed;
  }

 private:
  pid_t pid_ = -1;
  int started_ = -1;
  bool holding_ = false;
};

struct HolderCase {
  std::string name;
  double seconds;
  friend std::ostream& operator<<(std::ostream& out, const HolderCase& c) { return out << c.name; }
};

class HeldListTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(HeldListTest, IsConvertedAllTheSame) {
  SKIP_FOR_WINDOWS_PROGRAM("the lease that keeps writers out of the list is the Linux build's");
  if (!RunsAsRoot()) {
    GTEST_SKIP() << "only root may take a lease on a list that another process holds open";
  }
  testing::ScratchDirectory work;
  WriteBytes(work.Path("FILES.BBS"), kList);
  ListHolder holder(work.Path("FILES.BBS"), GetParam().seconds);
  ASSERT_TRUE(holder.Holding());
  testing::StartedProgram run = testing::StartDescfix({"FILES.BBS"}, work.Root());
  holder.RunStarted();
  const ProgramResult result = testing::WaitFor(run);
  EXPECT_TRUE(holder.Closed());
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(Shows(result, FinishedRow())) << result.standardError;
  EXPECT_TRUE(testing::SameBytes(ReadBytes(work.Path("FILES.BBS")), testing::Converted(kList)));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(work.Path("FILES.BAK")), kList));
  EXPECT_EQ(DirectoryEntries(work.Root()), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldListTest,
                         ::testing::Values(
                             // Closed while the run still tries for its lease.
                             HolderCase{"ForHalfASecond", 0.5},
                             // Held past the run's tries: the run goes on without its lease.
                             HolderCase{"ForFourSeconds", 4}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
