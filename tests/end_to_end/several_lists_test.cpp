// Several lists in one run, each converted as a run of its own would convert it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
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
using testing::Shown;
using testing::WriteBytes;

// Gives each test an empty directory of its own and runs the program with that directory as its
// current one. Lists can therefore be named by short relative names, as a sysop would type them,
// while the test reads and writes the same files through `Path`. `RefusedCommandTest` below builds
// on it too.
class SeveralListsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }
  // An empty name stands for the scratch directory itself. The tests compare the result with lists
  // written in sorted order, so they also fail on any file left over that they do not name.
  std::vector<std::string> Entries(const std::string& directory = "") const {
    return testing::DirectoryEntries(directory.empty() ? work_.Root() : Path(directory));
  }

  testing::ScratchDirectory work_;
};

// The third list has no line to rewrite, so one run covers both outcomes: converted with a backup,
// and left alone without one.
TEST_F(SeveralListsTest, ConvertsEachInTurnWithItsOwnBackupAndScreen) {
  fs::create_directories(Path("area1"));
  fs::create_directories(Path("area2"));
  // Only the second line is a continuation, and it becomes "+a". That gives the "2 lines read, 1
  // rewritten" expected below.
  WriteBytes(Path("area1/FILES.BBS"), "A.ZIP\r\n - a\r\n");
  WriteBytes(Path("area2/FILES.BBS"), " | b\r\n");
  WriteBytes(Path("area2/NEW.BBS"), "C.ZIP\r\n");
  const ProgramResult result = Run({"area1/FILES.BBS", "area2/FILES.BBS", "area2/NEW.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  // The screens must come in command-line order, followed by a single summary for the whole run: 2
  // converted (both area lists) and 1 left as it was (NEW.BBS).
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = Shown("area1/FILES.BBS"),
                            .lineCount = "2",
                            .notice = "  Finished: 2 lines read, 1 rewritten."}) +
                ExpectedScreen({.list = Shown("area2/FILES.BBS"),
                                .lineCount = "1",
                                .notice = "  Finished: 1 line read, 1 rewritten."}) +
                ExpectedScreen({.list = Shown("area2/NEW.BBS"),
                                .backupShown = false,
                                .lineCount = "1",
                                .notice = "  Finished: 1 line read, 0 rewritten.. list left as it "
                                          "was."}) +
                "descfix: 2 converted, 1 left as it was, 0 refused.\n");
  EXPECT_EQ(ReadBytes(Path("area1/FILES.BBS")), "A.ZIP\r\n+a\r\n");
  EXPECT_EQ(ReadBytes(Path("area1/FILES.BAK")), "A.ZIP\r\n - a\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/FILES.BBS")), "+b\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/FILES.BAK")), " | b\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/NEW.BBS")), "C.ZIP\r\n");
  EXPECT_FALSE(testing::Exists(Path("area2/NEW.BAK")));
  // The current directory holds nothing but the two areas: each backup went beside its own list,
  // and no working file stayed behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"area1", "area2"}));
}

// A list that is refused is left as it is, and the lists after it are converted all the same; at
// the end the run says which were not, and why.
TEST_F(SeveralListsTest, GoesOnPastTheListsThatAreRefusedAndSumsUp) {
  // These three hold a line to rewrite, and the run below puts a bad list between each two of
  // them, so going on is tested after both kinds of refusal.
  for (const char* name : {"A.BBS", "C.BBS", "E.BBS"}) {
    WriteBytes(Path(name), " - a\r\n");
  }
  // The second line would be rewritten if the line ends were CR LF, so finding it unchanged shows
  // a refusal and not a lack of work.
  WriteBytes(Path("UNIX.BBS"), "A.ZIP  a file\n - more\n");
  const ProgramResult result = Run({"A.BBS", "MISSING.BBS", "C.BBS", "UNIX.BBS", "E.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  const std::string converted = "  Finished: 1 line read, 1 rewritten.";
  // The missing list gets a screen with its message alone, while UNIX.BBS is named on its screen
  // but never shown as processing. The summary then repeats both refusals in command-line order,
  // and adds the system's reason only for the missing one, where a system call failed.
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "A.BBS", .lineCount = "1", .notice = converted}) +
                ExpectedScreen({.message = " MISSING.BBS Dosen't Exist!"}) +
                ExpectedScreen({.list = "C.BBS", .lineCount = "1", .notice = converted}) +
                ExpectedScreen({.message = " UNIX.BBS has Unix line ends.. list not changed!",
                                .list = "UNIX.BBS",
                                .backupShown = false,
                                .processing = false}) +
                ExpectedScreen({.list = "E.BBS", .lineCount = "1", .notice = converted}) +
                "descfix: 3 converted, 0 left as they were, 2 refused.\n"
                "  MISSING.BBS Dosen't Exist! (" +
                testing::Reason(ENOENT) +
                ")\n"
                "  UNIX.BBS has Unix line ends.. list not changed!\n");
  for (const char* name : {"A.BBS", "C.BBS", "E.BBS"}) {
    EXPECT_EQ(ReadBytes(Path(name)), "+a\r\n") << name;
  }
  EXPECT_EQ(ReadBytes(Path("UNIX.BBS")), "A.ZIP  a file\n - more\n");
  // Three backups for three conversions: there is no UNIX.BAK, and nothing was made under the
  // missing name.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.BAK", "A.BBS", "C.BAK", "C.BBS", "E.BAK",
                                                 "E.BBS", "UNIX.BBS"}));
}

// A failed file operation is no refusal: the run ends at once, with its report and no summary.
TEST_F(SeveralListsTest, ARunTimeErrorEndsTheRunAtOnce) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  // All three lists could be converted, so an unchanged C.BBS can only mean that the run stopped
  // before it.
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), " - a\r\n");
  }
  testing::FaultyFileSystem files;
  // The first read of B.BBS is the look through it before anything is written for it.
  files.FailAt({testing::Call::kRead, "B.BBS"}, EIO);
  // Run inside the test's own code instead of through `Run`, because the prepared fault lives in
  // the `files` object handed over here.
  const ProgramResult result =
      testing::RunInProcess({"A.BBS", "B.BBS", "C.BBS"}, work_.Root(), files);
  EXPECT_EQ(result.status, 161);
  EXPECT_EQ(result.standardOutput, testing::Report("161", "0007:0020"));
  // A.BBS has its full screen, B.BBS an empty one because the failure came before its name was
  // shown, and then the line on the failed call ends the output. Nothing appears for C.BBS, and no
  // summary follows.
  EXPECT_EQ(
      result.standardError,
      ExpectedScreen(
          {.list = "A.BBS", .lineCount = "1", .notice = "  Finished: 1 line read, 1 rewritten."}) +
          ExpectedScreen({}) + testing::FailedCallLine("B.BBS", EIO));
  EXPECT_EQ(ReadBytes(Path("B.BBS")), " - a\r\n");
  EXPECT_EQ(ReadBytes(Path("C.BBS")), " - a\r\n");
  // The work done on A.BBS before the error stands, with its backup. B.BBS has no backup, since
  // its first read already failed.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.BAK", "A.BBS", "B.BBS", "C.BBS"}));
}

struct RefusedCommandCase {
  std::string name;
  std::vector<std::string> lists;
  // The lists that would harm each other, as each is named, and the message that refuses both.
  std::vector<std::string> refused;
  // Expected once for each refused name, after that name and a colon, with the same wording for
  // both lists of the pair.
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const RefusedCommandCase& c) {
    return out << c.name;
  }
};

// The fixture is already a `::testing::Test`, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class RefusedCommandTest : public SeveralListsTest,
                           public ::testing::WithParamInterface<RefusedCommandCase> {};

// Two lists that would harm each other are refused, and touched no more than any refused list;
// the others of the run are converted all the same.
TEST_P(RefusedCommandTest, RefusesThoseListsAlone) {
  const RefusedCommandCase& c = GetParam();
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  WriteBytes(Path("FILES.TXT"), " - b\r\n");
  WriteBytes(Path("OTHER.BBS"), " - c\r\n");
  // One file under two names, made in every case and before the listing below is taken, so that
  // LINKED.BBS counts among the files expected afterwards.
  fs::create_hard_link(Path("FILES.BBS"), Path("LINKED.BBS"));
  std::vector<std::string> after = Entries();
  // Serves as a count as well: `std::to_string` turns it into "1" or "0" in the summary, OTHER.BBS
  // being the one list here that can be converted.
  const bool otherNamed = std::find(c.lists.begin(), c.lists.end(), "OTHER.BBS") != c.lists.end();
  if (otherNamed) {
    // OTHER.BAK sorts directly before OTHER.BBS, so inserting it there keeps the expected listing
    // in order.
    after.insert(std::find(after.begin(), after.end(), "OTHER.BBS"), "OTHER.BAK");
  }
  const ProgramResult result = Run(c.lists);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  // For OneNameTwice this gives "descfix: 1 converted, 0 left as they were, 2 refused.", then the
  // same FILES.BBS line twice, as a name given twice is counted and reported twice.
  std::string summary = "descfix: " + std::to_string(otherNamed) +
                        " converted, 0 left as they were, " + std::to_string(c.refused.size()) +
                        " refused.\n";
  for (const std::string& refused : c.refused) {
    summary += "  " + refused + ": " + c.message + "\n";
  }
  // Only the end is compared, since the screens before it differ from case to case.
  EXPECT_TRUE(result.standardError.ends_with(summary)) << result.standardError;
  EXPECT_EQ(Entries(), after);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.TXT")), " - b\r\n");
  EXPECT_EQ(ReadBytes(Path("OTHER.BBS")), otherNamed ? "+c\r\n" : " - c\r\n");
}

// In AHardLink the harmless list stands between the two that clash, so the pair is found even when
// not adjacent. OneBackup clashes because the backup's name replaces the extension: FILES.BBS and
// FILES.TXT both lead to FILES.BAK. In ABackupOfAnother no FILES.BAK exists when the run starts,
// yet it is refused as the backup of FILES.BBS and not as a missing list.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedCommandTest,
    ::testing::Values(RefusedCommandCase{"OneNameTwice",
                                         {"OTHER.BBS", "FILES.BBS", "FILES.BBS"},
                                         {"FILES.BBS", "FILES.BBS"},
                                         "FILES.BBS and FILES.BBS are one file!"},
                      RefusedCommandCase{"AnotherSpelling",
                                         {"FILES.BBS", "./FILES.BBS"},
                                         {"FILES.BBS", "./FILES.BBS"},
                                         "FILES.BBS and ./FILES.BBS are one file!"},
                      RefusedCommandCase{"AHardLink",
                                         {"FILES.BBS", "OTHER.BBS", "LINKED.BBS"},
                                         {"FILES.BBS", "LINKED.BBS"},
                                         "FILES.BBS and LINKED.BBS are one file!"},
                      RefusedCommandCase{
                          "OneBackup",
                          {"FILES.BBS", "FILES.TXT"},
                          {"FILES.BBS", "FILES.TXT"},
                          "FILES.BBS and FILES.TXT would share the backup FILES.BAK!"},
                      RefusedCommandCase{"ABackupOfAnother",
                                         {"OTHER.BBS", "FILES.BAK", "FILES.BBS"},
                                         {"FILES.BAK", "FILES.BBS"},
                                         "FILES.BAK is the backup of FILES.BBS!"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
