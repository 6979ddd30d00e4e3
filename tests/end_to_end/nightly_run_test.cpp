// The run a sysop starts from cron over every area of a board and reads at a glance: quiet when
// asked, its lists named in a file, long names that keep their rows, and the system's reason for
// a list that could not be converted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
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
using testing::ExpectedScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::Reason;
using testing::Shown;
using testing::WriteBytes;

using Files = std::map<std::string, std::string>;

const std::string kToConvert = "A.ZIP\r\n - a\r\n";
const std::string kConverted = "A.ZIP\r\n+a\r\n";
const std::string kUnix = "A.ZIP\n - a\n";

class NightlyRunTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }

  void Write(const Files& files) const {
    for (const auto& [name, bytes] : files) {
      WriteBytes(Path(name), bytes);
    }
  }

  // A quiet run over A.BBS, a list to convert, in this process, where the first `call` on the
  // list fails with `error`.
  ProgramResult RunQuietlyFailingAt(testing::Call call, int error,
                                    const testing::RunOptions& options = {}) const {
    Write({{"A.BBS", kToConvert}});
    testing::FaultyFileSystem files;
    files.FailAt({call, "A.BBS"}, error);
    return testing::RunInProcess({"-q", "A.BBS"}, work_.Root(), files, options);
  }

  // Every file in the run's directory, by name.
  Files Read() const {
    Files files;
    for (const std::string& name : testing::DirectoryEntries(work_.Root())) {
      files[name] = ReadBytes(Path(name));
    }
    return files;
  }

  testing::ScratchDirectory work_;
};

// --- A quiet run -------------------------------------------------------------------------------

struct QuietCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string standardOutput;
  std::string standardError;
  // Every file of the directory once the run is over; before it, A.BBS and files.bbs to convert,
  // B.BBS converted already, UNIX.BBS with Unix line ends.
  Files after;
  friend std::ostream& operator<<(std::ostream& out, const QuietCase& c) { return out << c.name; }
};

const Files kBefore = {
    {"A.BBS", kToConvert}, {"B.BBS", kConverted}, {"UNIX.BBS", kUnix}, {"files.bbs", kToConvert}};

Files After(Files changes) {
  Files files = kBefore;
  for (auto& [name, bytes] : changes) {
    files[name] = bytes;
  }
  return files;
}

std::vector<QuietCase> QuietCases() {
  const std::string missing = "MISSING.BBS Dosen't Exist! (" + Reason(ENOENT) + ")\n";
  return {
      {"ListsChangedAreCounted",
       {"-q", "A.BBS", "B.BBS", "files.bbs"},
       0,
       "",
       "descfix: 2 converted, 1 left as it was, 0 refused.\n",
       After({{"A.BBS", kConverted},
              {"A.BAK", kToConvert},
              {"files.bbs", kConverted},
              {"files.BAK", kToConvert}})},
      {"EachRefusalHasItsLineAndTheCountFollows",
       {"--quiet", "A.BBS", "MISSING.BBS", "UNIX.BBS"},
       1,
       "",
       missing + "UNIX.BBS has Unix line ends.. list not changed!\n"
                 "descfix: 1 converted, 0 left as they were, 2 refused.\n",
       After({{"A.BBS", kConverted}, {"A.BAK", kToConvert}})},
      {"OneListRefusedHasItsLineAlone", {"MISSING.BBS", "-q"}, 1, "", missing, kBefore},
      {"ANameIsShownAsGiven",
       {"-q", "files.bbs", "missing.bbs"},
       1,
       "",
       Shown("missing.bbs") + " Dosen't Exist! (" + Reason(ENOENT) +
           ")\ndescfix: 1 converted, 0 left as they were, 1 refused.\n",
       After({{"files.bbs", kConverted}, {"files.BAK", kToConvert}})},
      {"ACheckGivesTheDiffAlone",
       {"-q", "--check", "A.BBS", "MISSING.BBS", "B.BBS"},
       2,
       "--- A.BBS\t\n+++ A.BBS\t\n@@ -1,2 +1,2 @@\n A.ZIP\r\n- - a\r\n++a\r\n",
       missing + "descfix: 1 would change, 1 would not, 1 could not be checked.\n",
       kBefore},
  };
}

class QuietRunTest : public NightlyRunTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietRunTest, ShowsNoScreenAndALineForEachListNotConverted) {
  const QuietCase& c = GetParam();
  Write(kBefore);
  const ProgramResult result = testing::RunDescfix(c.arguments, work_.Root());
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.standardOutput, c.standardOutput);
  EXPECT_EQ(result.standardError, c.standardError);
  EXPECT_EQ(Read(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Runs, QuietRunTest, ::testing::ValuesIn(QuietCases()),
                         [](const auto& info) { return info.param.name; });

// The second night over a board's lists: one got an upload since the first, one is refused, and
// the rest are left as they were. Quiet, the log holds the refusal and the count that tells them
// apart; verbose, a line for every list as well; a quiet night that changes nothing and refuses
// nothing writes nothing.
TEST_F(NightlyRunTest, ASecondNightTellsTheUploadTheRefusalAndTheListsLeftAlone) {
  const std::vector<std::string> lists = {"A.BBS", "B.BBS", "C.BBS", "UNIX.BBS"};
  const std::string uploaded = kConverted + "NEW.ZIP\r\n - new\r\n";
  const std::string uploadConverted = kConverted + "NEW.ZIP\r\n+new\r\n";
  const std::string unix = "UNIX.BBS has Unix line ends.. list not changed!\n";
  struct Night {
    std::string telling;
    std::string standardError;
  };
  for (const Night& night :
       {Night{"-q", unix + "descfix: 1 converted, 2 left as they were, 1 refused.\n"},
        Night{"--verbose",
              "A.BBS: left as it was, 2 lines read, 0 rewritten.\n"
              "B.BBS: converted, 4 lines read, 1 rewritten.\n"
              "C.BBS: left as it was, 2 lines read, 0 rewritten.\n" +
                  unix + "descfix: 1 converted, 2 left as they were, 1 refused.\n"}}) {
    SCOPED_TRACE(night.telling);
    fs::remove_all(work_.Root());
    fs::create_directory(work_.Root());
    // The first night converted A, B and C; since then B got an upload.
    Write({{"A.BBS", kConverted},
           {"A.BAK", kToConvert},
           {"B.BBS", uploaded},
           {"B.BAK", kToConvert},
           {"C.BBS", kConverted},
           {"C.BAK", kToConvert},
           {"UNIX.BBS", kUnix}});
    std::vector<std::string> arguments = {night.telling};
    arguments.insert(arguments.end(), lists.begin(), lists.end());
    const ProgramResult result = testing::RunDescfix(arguments, work_.Root());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, night.standardError);
    EXPECT_EQ(Read(), (Files{{"A.BBS", kConverted},
                             {"A.BAK", kToConvert},
                             {"B.BBS", uploadConverted},
                             {"B.BAK", uploaded},
                             {"C.BBS", kConverted},
                             {"C.BAK", kToConvert},
                             {"UNIX.BBS", kUnix}}));
  }
  // The night after, with the list that was refused taken out: nothing changes.
  const Files before = Read();
  const ProgramResult quiet = testing::RunDescfix({"-q", "A.BBS", "B.BBS", "C.BBS"}, work_.Root());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.standardOutput, "");
  EXPECT_EQ(quiet.standardError, "");
  EXPECT_EQ(Read(), before);
  const ProgramResult verbose = testing::RunDescfix({"-v", "C.BBS"}, work_.Root());
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.standardError, "C.BBS: left as it was, 2 lines read, 0 rewritten.\n");
  EXPECT_EQ(Read(), before);
}

// The check tells the same apart, verbose: what would change and what would not.
TEST_F(NightlyRunTest, AVerboseCheckTellsEachListAndTheCount) {
  Write({{"A.BBS", kToConvert}, {"B.BBS", kConverted}});
  const ProgramResult result =
      testing::RunDescfix({"--check", "-v", "A.BBS", "B.BBS", "MISSING.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput,
            "--- A.BBS\t\n+++ A.BBS\t\n@@ -1,2 +1,2 @@\n A.ZIP\r\n- - a\r\n++a\r\n");
  EXPECT_EQ(result.standardError,
            "A.BBS: would change, 2 lines read, 1 would be rewritten.\n"
            "B.BBS: would not change, 2 lines read, 0 would be rewritten.\n"
            "MISSING.BBS Dosen't Exist! (" +
                Reason(ENOENT) +
                ")\n"
                "descfix: 1 would change, 1 would not, 1 could not be checked.\n");
  EXPECT_EQ(Read(), (Files{{"A.BBS", kToConvert}, {"B.BBS", kConverted}}));
}

// A run-time error still reports on standard output, and its file and reason follow on standard
// error, where no screen comes before them.
TEST_F(NightlyRunTest, AQuietRunStillReportsARunTimeError) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  // The first read of the list is the look through it before anything is written for it.
  const ProgramResult result = RunQuietlyFailingAt(testing::Call::kRead, EIO);
  EXPECT_EQ(result.status, 161);
  EXPECT_EQ(result.standardOutput, testing::Report("161", "0007:0020"));
  EXPECT_EQ(result.standardError, testing::FailedCallLine("A.BBS", EIO));
  EXPECT_EQ(Read(), (Files{{"A.BBS", kToConvert}}));
}

// A copy back that cannot begin is told by its line, with the reason; the list is as it was, and
// nothing but its backup is left beside it.
TEST_F(NightlyRunTest, AQuietRunThatCannotCopyBackTellsItsLineAndWhy) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const ProgramResult result = RunQuietlyFailingAt(testing::Call::kRewriteInPlace, EACCES);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "A.BBS: Error Copying TempFile.. list not changed! (" +
                                      std::string(std::strerror(EACCES)) + ")\n");
  EXPECT_EQ(Read(), (Files{{"A.BAK", kToConvert}, {"A.BBS", kToConvert}}));
}

// The copy back holds the stops, and a refusal there is told only once they are let go: a line
// that waits for a reader who is gone cannot keep a stop from ending the run, with the list whole.
TEST_F(NightlyRunTest, AQuietRunRefusedInTheCopyBackStillStopsWhenItsLineFindsNoReader) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  testing::RunOptions options;
  options.standardError = testing::RunOptions::StandardError::kFullPipe;
  options.interruptWhenWriteBlocks = true;
  options.stopSignal = SIGTERM;
  const ProgramResult result = RunQuietlyFailingAt(testing::Call::kRewriteInPlace, EACCES, options);
  EXPECT_EQ(result.signal, SIGTERM);
  // The stop gave up the line that waited, rather than the line holding the run until the pipe
  // was read.
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(ReadBytes(Path("A.BBS")), kToConvert);
  EXPECT_EQ(ReadBytes(Path("A.BAK")), kToConvert);
}

// A path too long for the system leads nowhere, and is told so, however deep the directories an
// account made below an area.
TEST_F(NightlyRunTest, APathLongerThanTheSystemTakesIsAMissingList) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows' paths are counted in UTF-16 characters, to 32767");
  const std::string list = std::string(4100, 'a') + "/FILES.BBS";
  const ProgramResult result = testing::RunDescfix({"-q", list, "A.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError, list + " Dosen't Exist! (" + std::strerror(ENAMETOOLONG) +
                                      ")\nA.BBS Dosen't Exist! (" + Reason(ENOENT) +
                                      ")\ndescfix: 0 converted, 0 left as they were, 2 refused.\n");
  EXPECT_TRUE(Read().empty());
}

// --- The lists named in a file -----------------------------------------------------------------

// The board's list of areas: a name a line, LF or CR LF, then the names typed after the options.
TEST_F(NightlyRunTest, ReadsTheListsFromAFileOfNamesOrStandardInput) {
  const std::string names = "A.BBS\r\nMISSING.BBS\n\nB.BBS";
  for (const bool fromInput : {false, true}) {
    SCOPED_TRACE(fromInput ? "standard input" : "a file");
    fs::remove_all(work_.Root());
    fs::create_directory(work_.Root());
    Write({{"A.BBS", kToConvert}, {"B.BBS", kToConvert}, {"C.BBS", kToConvert}});
    testing::RunOptions options;
    std::string from = "--files-from=-";
    if (fromInput) {
      options.standardInput = names;
    } else {
      from = "--files-from=AREAS.TXT";
      WriteBytes(Path("AREAS.TXT"), names);
    }
    const ProgramResult result = testing::RunDescfix({"-q", from, "C.BBS"}, work_.Root(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "MISSING.BBS Dosen't Exist! (" + Reason(ENOENT) +
                  ")\ndescfix: 3 converted, 0 left as they were, 1 refused.\n");
    Files expected = {{"A.BBS", kConverted}, {"A.BAK", kToConvert}, {"B.BBS", kConverted},
                      {"B.BAK", kToConvert}, {"C.BBS", kConverted}, {"C.BAK", kToConvert}};
    if (!fromInput) {
      expected["AREAS.TXT"] = names;
    }
    EXPECT_EQ(Read(), expected);
  }
}

// A name ended by a NUL may hold any other byte, a line end included: an account that names a
// directory of its area "x", a line end and "srv" makes two names of one in a file of lines, and
// one of them its own choice; with NULs the name stays whole.
TEST_F(NightlyRunTest, AFileOfNamesEndedByNulsKeepsANameWithALineEndWhole) {
  SKIP_FOR_WINDOWS_PROGRAM("a Windows name holds no line end");
  const std::string area = "x\nsrv";
  fs::create_directory(Path(area));
  Write({{area + "/FILES.BBS", kToConvert}, {"A.BBS", kToConvert}});
  const std::string names = area + "/FILES.BBS";
  WriteBytes(Path("LINES.TXT"), names + "\n");
  WriteBytes(Path("NAMES.TXT"), names + std::string(1, '\0') + "A.BBS" + std::string(1, '\0'));
  const ProgramResult lines = testing::RunDescfix({"-q", "--files-from=LINES.TXT"}, work_.Root());
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.standardError, "x Dosen't Exist! (" + Reason(ENOENT) +
                                     ")\nsrv/FILES.BBS Dosen't Exist! (" + Reason(ENOENT) +
                                     ")\ndescfix: 0 converted, 0 left as they were, 2 refused.\n");
  EXPECT_EQ(ReadBytes(Path(area + "/FILES.BBS")), kToConvert);
  const ProgramResult nuls = testing::RunDescfix({"-q", "--files0-from=NAMES.TXT"}, work_.Root());
  EXPECT_EQ(nuls.status, 0);
  EXPECT_EQ(nuls.standardError, "descfix: 2 converted, 0 left as they were, 0 refused.\n");
  EXPECT_EQ(ReadBytes(Path(area + "/FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path(area + "/FILES.BAK")), kToConvert);
  EXPECT_EQ(ReadBytes(Path("A.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("A.BAK")), kToConvert);
}

// A file of names may be any file that opens for reading: a process substitution's /dev/fd name,
// /dev/stdin on a pipe, a named pipe that another program writes, in either form of the option.
TEST_F(NightlyRunTest, ReadsTheNamesFromAnyFileThatOpensForReading) {
  SKIP_FOR_WINDOWS_PROGRAM("the shell's pipes and process substitution are Linux's");
  const std::vector<std::pair<std::string, std::string>> shells = {
      {"ProcessSubstitution", "exec \"$0\" -q --files-from <(printf 'A.BBS\\nB.BBS\\n')"},
      {"ProcessSubstitutionAfterEquals",
       "exec \"$0\" -q --files0-from=<(printf 'A.BBS\\0B.BBS\\0')"},
      {"StandardInputByItsName", "printf 'A.BBS\\nB.BBS\\n' | \"$0\" -q --files-from=/dev/stdin"},
      {"NamedPipe",
       "mkfifo AREAS && { printf 'A.BBS\\nB.BBS\\n' >AREAS & } && \"$0\" -q --files-from AREAS; "
       "status=$?; rm AREAS; exit $status"},
  };
  for (const auto& [name, shell] : shells) {
    SCOPED_TRACE(name);
    fs::remove_all(work_.Root());
    fs::create_directory(work_.Root());
    Write({{"A.BBS", kToConvert}, {"B.BBS", kConverted}});
    testing::RunOptions options;
    options.launcher = {"bash", "-c", shell};
    const ProgramResult result = testing::RunDescfix({}, work_.Root(), options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "descfix: 1 converted, 1 left as it was, 0 refused.\n");
    EXPECT_EQ(Read(), (Files{{"A.BBS", kConverted}, {"A.BAK", kToConvert}, {"B.BBS", kConverted}}));
  }
}

TEST_F(NightlyRunTest, AFileOfNamesThatCannotBeReadIsAWrongCommandLine) {
  Write({{"A.BBS", kToConvert}});
  const ProgramResult result =
      testing::RunDescfix({"--files-from=AREAS.TXT", "A.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "descfix: AREAS.TXT: " + Reason(ENOENT) + "\n");
  EXPECT_EQ(Read(), (Files{{"A.BBS", kToConvert}}));
}

// --- Long names --------------------------------------------------------------------------------

// The rows of the screen, cut at its line ends.
std::vector<std::string> RowsOf(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  return rows;
}

// A name too long for its row shows its last part, the rest of the row stays as it is, and the
// summary carries the name whole.
TEST_F(NightlyRunTest, ANameTooLongForItsRowShowsItsLastPart) {
  std::string directory;
  while (directory.size() < 130) {
    directory += "area-of-the-board/";
  }
  fs::create_directories(Path(directory));
  const std::string list = directory + "FILES.BBS";
  const std::string backup = directory + "FILES.BAK";
  const std::string missing = directory + "GONE.BBS";
  ASSERT_GE(list.size(), 150u);
  WriteBytes(Path(list), kToConvert);
  const ProgramResult result = testing::RunDescfix({list, missing}, work_.Root());
  EXPECT_EQ(result.status, 1);
  const auto last = [](const std::string& name, std::size_t shown) {
    return "..." + Shown(name.substr(name.size() - (shown - 3)));
  };
  // The row's 79 columns after its first: the fixed texts, and the names in what room is left.
  const std::string gone = " Dosen't Exist!";
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = last(list, 61),
                            .backup = last(backup, 29),
                            .listBesideBackup = last(list, 29),
                            .lineCount = "2",
                            .notice = "  Finished: 2 lines read, 1 rewritten."}) +
                ExpectedScreen({.message = " " + last(missing, 79 - gone.size()) + gone}) +
                "descfix: 1 converted, 0 left as they were, 1 refused.\n  " + Shown(missing) +
                " Dosen't Exist! (" + Reason(ENOENT) + ")\n");
  const std::string screens =
      result.standardError.substr(0, result.standardError.find("descfix: 1 converted"));
  for (const std::string& row : RowsOf(screens)) {
    EXPECT_LE(row.size(), 80u) << row;
  }
  EXPECT_EQ(ReadBytes(Path(list)), kConverted);
  EXPECT_EQ(ReadBytes(Path(backup)), kToConvert);
}

// --- The system's reasons ----------------------------------------------------------------------

// A name of 255 characters, the most a directory takes, leaves no room for the names of the
// files that its conversion makes beside it.
TEST_F(NightlyRunTest, AListWhoseNameIsTheLongestGivesTheReasonItCannotBeConverted) {
  SKIP_FOR_WINDOWS_PROGRAM("a Windows name is no longer than 255 UTF-16 characters, wine's too");
  const std::string list = std::string(251, 'n') + ".BBS";
  Write({{list, kToConvert}});
  const ProgramResult result = testing::RunDescfix({"-q", list}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            list + ": Error Making Backup! (" + std::strerror(ENAMETOOLONG) + ")\n");
  EXPECT_EQ(Read(), (Files{{list, kToConvert}}));
}

// A tmpfs of the test's own, with a list on it, mounted again read-only; unmounted by its name
// when the object goes.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& mountPoint) : mountPoint_(mountPoint) {
    fs::create_directory(mountPoint_);
    mounted_ =
        geteuid() == 0 &&
        std::system(("mount -t tmpfs -o size=1m descfix-test '" + mountPoint_ + "'").c_str()) == 0;
    if (mounted_) {
      WriteBytes(mountPoint_ + "/FILES.BBS", kToConvert);
      readOnly_ = std::system(("mount -o remount,ro '" + mountPoint_ + "'").c_str()) == 0;
    }
  }
  ~ReadOnlyMount() {
    if (mounted_) {
      [[maybe_unused]] const int ignored = std::system(("umount '" + mountPoint_ + "'").c_str());
    }
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool ReadOnly() const { return readOnly_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  bool readOnly_ = false;
};

TEST_F(NightlyRunTest, AListOnAReadOnlyFileSystemGivesThatReason) {
  SKIP_FOR_WINDOWS_PROGRAM("wine tells a read-only file system only as a denied access");
  testing::ScratchDirectory outside;
  const ReadOnlyMount mount(outside.Path("ro"));
  if (!mount.ReadOnly()) {
    GTEST_SKIP() << "only root mounts a tmpfs and mounts it again read-only here";
  }
  const std::string list = outside.Path("ro/FILES.BBS");
  const ProgramResult result = testing::RunDescfix({"-q", list}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, list + ": Error Making Backup! (" + std::strerror(EROFS) + ")\n");
  EXPECT_EQ(ReadBytes(list), kToConvert);
  EXPECT_EQ(testing::DirectoryEntries(outside.Path("ro")), std::vector<std::string>{"FILES.BBS"});
  EXPECT_TRUE(Read().empty());
}

}  // namespace
}  // namespace descfix
