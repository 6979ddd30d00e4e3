// What descfix.exe does that the Linux build leaves to others: it expands the wildcards in a
// list's name itself, and its locks are Windows' own. These run only on descfix.exe under wine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::kTitleRow;
using testing::PlainScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

// The smallest list that is rewritten: a single continuation line, whose leading " - " becomes "+"
// in kConverted.
constexpr const char* kList = " - a continuation\r\n";
constexpr const char* kConverted = "+a continuation\r\n";

// The whole screen of a successful run over a list of one line. PlainScreen's row numbers count
// from one, and names are passed as the program shows them, in capitals.
std::string Screen(const std::string& list, const std::string& backup) {
  return PlainScreen({{3, kTitleRow},
                      {6, "  Making Backup: " + list + " --> " + backup},
                      {8, "  Processing File: " + list},
                      {9, "  Processing Line:  1"},
                      {11, "  Finished: 1 line read, 1 rewritten."}});
}

class WindowsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::RunsWindowsProgram()) {
      GTEST_SKIP() << "for descfix.exe alone: DESCFIX_WINDOWS_PROGRAM names none";
    }
  }

  std::string Path(const std::string& name) const { return work_.Path(name); }

  testing::ScratchDirectory work_;
};

// The example list, converted by both builds in directories of their own: every file, the screen,
// the report stream and the status are the same, byte for byte.
TEST_F(WindowsProgramTest, ConvertsTheExampleListAsTheLinuxBuildDoes) {
  const std::string example = ReadBytes(std::string(DESCFIX_EXAMPLES) + "/FILES.BBS");
  ASSERT_FALSE(example.empty());
  // With a directory for each build, neither run meets the other's backup, temporary file or
  // locks.
  fs::create_directory(Path("windows"));
  fs::create_directory(Path("linux"));
  WriteBytes(Path("windows/FILES.BBS"), example);
  WriteBytes(Path("linux/FILES.BBS"), example);
  const ProgramResult windows = testing::RunDescfix({"FILES.BBS"}, Path("windows"));
  testing::RunOptions linuxBuild;
  linuxBuild.linuxBuild = true;
  const ProgramResult linux = testing::RunDescfix({"FILES.BBS"}, Path("linux"), linuxBuild);
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(windows.status, linux.status);
  EXPECT_EQ(windows.standardOutput, linux.standardOutput);
  EXPECT_EQ(windows.standardError, linux.standardError);
  // The counts are pinned as well, since two builds that were wrong in the same way would still
  // agree with each other.
  EXPECT_NE(windows.standardError.find("Finished: 28 lines read, 12 rewritten."),
            std::string::npos);
  EXPECT_EQ(testing::DirectoryEntries(Path("windows")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  EXPECT_EQ(testing::DirectoryEntries(Path("windows")), testing::DirectoryEntries(Path("linux")));
  EXPECT_EQ(ReadBytes(Path("windows/FILES.BBS")), ReadBytes(Path("linux/FILES.BBS")));
  // Shows that the list really was rewritten; two lists left untouched would also be equal.
  EXPECT_NE(ReadBytes(Path("windows/FILES.BBS")), example);
  EXPECT_EQ(ReadBytes(Path("windows/FILES.BAK")), example);
}

TEST_F(WindowsProgramTest, AWildcardNamesEveryMatchingListInNameOrder) {
  // The files are made out of name order, and one has a name in small letters. FILES.BBSOLD and
  // NOTE.TXT must not match, and neither must the directory DIR.BBS, made below.
  for (const char* name : {"C.BBS", "a.bbs", "B.BBS", "FILES.BBSOLD", "NOTE.TXT"}) {
    WriteBytes(Path(name), kList);
  }
  fs::create_directory(Path("DIR.BBS"));
  const ProgramResult result = testing::RunDescfix({"*.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  // The screens come in name order whatever the case of the names, so a.bbs is first, shown as
  // A.BBS. The screen goes to standard error, and standard output stays empty.
  EXPECT_EQ(result.standardError,
            Screen("A.BBS", "A.BAK") + Screen("B.BBS", "B.BAK") + Screen("C.BBS", "C.BAK"));
  for (const char* name : {"a.bbs", "B.BBS", "C.BBS"}) {
    EXPECT_EQ(ReadBytes(Path(name)), kConverted) << name;
  }
  // On the disk the backup keeps the case of the list's own name: a.bbs gives a.BAK, although the
  // screen says A.BAK.
  for (const char* backup : {"a.BAK", "B.BAK", "C.BAK"}) {
    EXPECT_EQ(ReadBytes(Path(backup)), kList) << backup;
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBSOLD")), kList);
  EXPECT_EQ(ReadBytes(Path("NOTE.TXT")), kList);
  // The full listing also shows that no temporary file is left and that DIR.BBS got no backup.
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
            (std::vector<std::string>{"B.BAK", "B.BBS", "C.BAK", "C.BBS", "DIR.BBS", "FILES.BBSOLD",
                                      "NOTE.TXT", "a.BAK", "a.bbs"}));
}

TEST_F(WindowsProgramTest, AWildcardInAnotherDirectoryKeepsTheDirectory) {
  fs::create_directory(Path("area"));
  WriteBytes(Path("area/FILES.BBS"), kList);
  // The question mark stands for the E and the star for the extension. FILES.BAK, made during the
  // run, fits the pattern too, but it is not taken as a second list: a single screen appears and
  // the backup keeps the old bytes.
  const ProgramResult result = testing::RunDescfix({"area\\FIL?S.*"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, Screen("AREA\\FILES.BBS", "AREA\\FILES.BAK"));
  EXPECT_EQ(ReadBytes(Path("area/FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("area/FILES.BAK")), kList);
}

TEST_F(WindowsProgramTest, AWildcardThatMatchesNothingIsAMissingList) {
  WriteBytes(Path("NOTE.TXT"), kList);
  const ProgramResult result = testing::RunDescfix({"*.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  // With no match the pattern itself is treated as the list's name, so it appears in the message
  // and the status is that of a missing list.
  EXPECT_EQ(result.standardError, PlainScreen({{3, kTitleRow}, {5, " *.BBS Dosen't Exist!"}}));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"NOTE.TXT"});
}

// The first run works on a list large enough that it is still at work when the second comes:
// its temporary file, made after its locks are taken, shows that it has begun.
class WindowsTwoRunsTest : public WindowsProgramTest {
 protected:
  // Starts the first run, waits until it is at work, and then runs the second to its end. The
  // second's result is returned and the first's goes into firstResult; both programs have ended by
  // then, so the caller may look at the files.
  ProgramResult SecondRunWhileTheFirstWorks(const std::string& firstList,
                                            const std::string& firstDirectory,
                                            const std::vector<std::string>& second,
                                            const std::string& secondDirectory,
                                            ProgramResult& firstResult) {
    testing::StartedProgram started = testing::StartDescfix({firstList}, firstDirectory);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks for the temporary file every millisecond. After 20 seconds the wait is given up and
    // the second run starts anyway, so a first run that never begins cannot hang the test here.
    while (!testing::Exists(firstDirectory + "/DESCFIX.$$$") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const ProgramResult result = testing::RunDescfix(second, secondDirectory);
    firstResult = testing::WaitFor(started);
    return result;
  }
};

TEST_F(WindowsTwoRunsTest, InOneDirectoryTheSecondIsRefused) {
  const std::string large = testing::VeryLargeList();
  WriteBytes(Path("FILES.BBS"), large);
  // The lists differ, but both runs would use DESCFIX.$$$ in the same directory, and that is what
  // the second is refused for.
  WriteBytes(Path("OTHER.BBS"), kList);
  ProgramResult first;
  const ProgramResult second =
      SecondRunWhileTheFirstWorks("FILES.BBS", work_.Root(), {"OTHER.BBS"}, work_.Root(), first);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.standardError,
            PlainScreen({{3, kTitleRow}, {5, " DESCFIX.$$$ is in use by another run!"}}));
  // The refusal comes before anything is changed: the second's list is as it was and has no
  // backup.
  EXPECT_EQ(ReadBytes(Path("OTHER.BBS")), kList);
  EXPECT_FALSE(testing::Exists(Path("OTHER.BAK")));
  EXPECT_EQ(first.status, 0);
  // EXPECT_EQ would print both very large texts on a mismatch.
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BBS")), testing::Converted(large)));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BAK")), large));
  EXPECT_FALSE(testing::Exists(Path("DESCFIX.$$$")));
}

TEST_F(WindowsTwoRunsTest, OnOneListFromTwoDirectoriesTheSecondIsRefused) {
  fs::create_directories(Path("area"));
  // Working directories of their own give the runs separate temporary files, so the list is the
  // one thing they share.
  fs::create_directories(Path("one"));
  fs::create_directories(Path("two"));
  const std::string large = testing::VeryLargeList();
  WriteBytes(Path("area/FILES.BBS"), large);
  ProgramResult first;
  // The second spells the list another way, in another case: the lock is on the file.
  const ProgramResult second = SecondRunWhileTheFirstWorks(
      "..\\area\\FILES.BBS", Path("one"), {"../AREA/./files.bbs"}, Path("two"), first);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.standardError,
            PlainScreen({{3, kTitleRow}, {5, " ../AREA/./FILES.BBS is in use by another run!"}}));
  // The refused run leaves nothing in its own directory, not even a temporary file.
  EXPECT_TRUE(testing::DirectoryEntries(Path("two")).empty());
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("area/FILES.BBS")), testing::Converted(large)));
}

}  // namespace
}  // namespace descfix
