/*
 * Runs the program inside a tmux terminal and compares the screen it leaves, row by row. A test
 * writes its lists into a scratch directory, starts a shell command there through RunInTerminal,
 * waits until the exit status is on the screen and then looks at fixed rows, counted from zero.
 * The fixture skips the tests for the Windows program and where tmux is not available.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_directory.h"
#include "testing/terminal_session.h"

namespace descfix {
namespace {

using testing::TerminalSession;

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes an
    // empty string.
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  // A short capture is padded with empty rows, so a test may index rows 0 to 24 without checking.
  rows.resize(25);
  return rows;
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_FOR_WINDOWS_PROGRAM(
        "the terminal session runs the Linux build; descfix.exe's console has tests of its own");
    if (!TerminalSession::Available()) {
      GTEST_SKIP()
          << "tmux (package tmux) is not installed: the run on a real terminal is not tested";
    }
  }

  // `prefix` comes before the program on its command line, as an environment setting does.
  std::vector<std::string> RunInTerminal(const std::string& list, const std::string& prefix = "") {
    // BEFORE marks the first row, which shows whether the program cleared the screen. The sleep
    // keeps the command running after the status is printed, so the screen can still be read.
    const std::string command = "echo BEFORE; cd " + work_.Root() + " && " + prefix + " " +
                                DESCFIX_BINARY + " " + list + "; echo EXIT=$?; sleep 30";
    TerminalSession terminal(command);
    return Rows(terminal.WaitFor("EXIT=", 20));
  }

  testing::ScratchDirectory work_;
};

TEST_F(TerminalRunTest, DrawsEveryMessageInPlaceAndLeavesThePromptBelow) {
  testing::WriteBytes(work_.Path("FILES.BBS"), "A.ZIP\r\n - b\r\n | c\r\n");
  const std::vector<std::string> rows = RunInTerminal("FILES.BBS");
  // BEFORE is gone: the program drew over a cleared screen.
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[2], testing::kTitleRow);
  EXPECT_EQ(rows[5], "  Making Backup: FILES.BBS --> FILES.BAK");
  EXPECT_EQ(rows[7], "  Processing File: FILES.BBS");
  EXPECT_EQ(rows[8], "  Processing Line:  3");
  EXPECT_EQ(rows[10], "  Finished: 3 lines read, 2 rewritten.");
  EXPECT_EQ(rows[11], "EXIT=0");
  EXPECT_EQ(testing::ReadBytes(work_.Path("FILES.BBS")), "A.ZIP\r\n+b\r\n+c\r\n");
}

// A terminal that does not say what it is, or says that it takes no sequences, gets the screen
// as plain text where its cursor stands.
TEST_F(TerminalRunTest, ATerminalWithoutSequencesGetsThePlainText) {
  for (const std::string prefix : {"env -u TERM", "TERM=dumb", "TERM="}) {
    SCOPED_TRACE(prefix);
    testing::WriteBytes(work_.Path("FILES.BBS"), "A.ZIP\r\n - b\r\n");
    const std::vector<std::string> rows = RunInTerminal("FILES.BBS", prefix);
    // BEFORE stays on its row, so what follows stands one row lower than on a cleared screen: the
    // title on row 3, not 2.
    EXPECT_EQ(rows[0], "BEFORE");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[3], testing::kTitleRow);
    EXPECT_EQ(rows[11], "  Finished: 2 lines read, 1 rewritten.");
    EXPECT_EQ(rows[12], "EXIT=0");
  }
}

// The summary of a run over several lists comes below the last list's screen.
TEST_F(TerminalRunTest, TheSummaryOfSeveralListsFollowsTheLastScreen) {
  testing::WriteBytes(work_.Path("FILES.BBS"), "A.ZIP\r\n - b\r\n");
  const std::vector<std::string> rows = RunInTerminal("FILES.BBS MISSING.BBS");
  EXPECT_EQ(rows[2], testing::kTitleRow);
  EXPECT_EQ(rows[4], " MISSING.BBS Dosen't Exist!");
  EXPECT_EQ(rows[5], "1 of 2 lists converted.");
  EXPECT_EQ(rows[6], "  MISSING.BBS: MISSING.BBS Dosen't Exist!");
  // One missing list makes the status 1, though the other list was converted.
  EXPECT_EQ(rows[7], "EXIT=1");
}

TEST_F(TerminalRunTest, TheRuntimeErrorReportLandsOnTheFirstRow) {
  testing::WriteBytes(work_.Path("FILES.BBS"), " - b\r\n");
  // A directory at the temporary file's name makes its creation fail with code 5, which becomes
  // the exit status too.
  std::filesystem::create_directory(work_.Path("DESCFIX.$$$"));
  const std::vector<std::string> rows = RunInTerminal("FILES.BBS");
  EXPECT_EQ(rows[0], "Runtime error 005 at 0001:0130.");
  EXPECT_EQ(rows[2], testing::kTitleRow);
  EXPECT_EQ(rows[3], "EXIT=5");
}

}  // namespace
}  // namespace descfix
