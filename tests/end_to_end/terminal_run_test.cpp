#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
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
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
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
  EXPECT_EQ(rows[0], "");
  const std::map<int, std::string> expected = testing::ExpectedRows(
      {.list = "FILES.BBS", .lineCount = "3", .notice = "  Finished: 3 lines read, 2 rewritten."});
  for (const auto& [row, text] : expected) {
    EXPECT_EQ(rows[row - 1], text) << "row " << row;
  }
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
  EXPECT_EQ(rows[5], "descfix: 1 converted, 0 left as they were, 1 refused.");
  EXPECT_EQ(rows[6], "  MISSING.BBS Dosen't Exist! (No such file or directory)");
  EXPECT_EQ(rows[7], "EXIT=1");
}

// A run that waits for the test to say go, so that the terminal's output is recorded from its
// first byte.
class RecordedTerminalRunTest : public TerminalRunTest {
 protected:
  // `prefix` comes before the program on its command line, as an environment setting does.
  std::string Command(const std::string& arguments, const std::string& prefix = "") const {
    return "while [ ! -e " + outside_.Path("go") + " ]; do sleep 0.05; done; cd " + work_.Root() +
           " && " + prefix + " " + DESCFIX_BINARY + " " + arguments + "; echo EXIT=$?; sleep 30";
  }
  void Go(TerminalSession& terminal) const {
    terminal.Record(outside_.Path("terminal"));
    testing::WriteBytes(outside_.Path("go"), "");
  }
  std::string Recorded() const { return testing::ReadBytes(outside_.Path("terminal")); }

  testing::ScratchDirectory outside_;
};

// The alert is for someone at the terminal, who needs it once to turn round: a run that refuses
// two lists sounds it before the first refusal only.
TEST_F(RecordedTerminalRunTest, TheFirstRefusalOfARunSoundsTheAlertAndNoOtherDoes) {
  if (std::filesystem::exists("/dev/input/by-path/platform-pcspkr-event-spkr")) {
    GTEST_SKIP() << "this machine's PC speaker sounds the alert, not the terminal's bell";
  }
  TerminalSession terminal(Command("A.BBS B.BBS"));
  Go(terminal);
  const std::vector<std::string> rows = Rows(terminal.WaitFor("EXIT=", 20));
  EXPECT_EQ(rows[4], " B.BBS Dosen't Exist!");
  EXPECT_EQ(rows[5], "descfix: 0 converted, 0 left as they were, 2 refused.");
  EXPECT_EQ(rows[8], "EXIT=1");
  const std::string recorded = Recorded();
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\a'), 1);
}

// NO_COLOR set and not empty asks for the terminal's own colours: the screen is drawn in place
// all the same, with no colour sequence; an empty one asks nothing.
TEST_F(RecordedTerminalRunTest, NoColorDrawsTheScreenWithoutColours) {
  for (const bool noColour : {true, false}) {
    SCOPED_TRACE(noColour ? "NO_COLOR=1" : "NO_COLOR=");
    std::filesystem::remove(outside_.Path("go"));
    std::filesystem::remove(outside_.Path("terminal"));
    testing::WriteBytes(work_.Path("FILES.BBS"), "A.ZIP\r\n - b\r\n");
    TerminalSession terminal(Command("FILES.BBS", noColour ? "NO_COLOR=1" : "NO_COLOR="));
    Go(terminal);
    const std::vector<std::string> rows = Rows(terminal.WaitFor("EXIT=", 20));
    EXPECT_EQ(rows[2], testing::kTitleRow);
    EXPECT_EQ(rows[10], "  Finished: 2 lines read, 1 rewritten.");
    EXPECT_EQ(rows[11], "EXIT=0");
    const std::string recorded = Recorded();
    EXPECT_NE(recorded.find("Finished: 2 lines read"), std::string::npos);
    // A colour is set by "ESC [ 0 ; foreground ; background m".
    EXPECT_EQ(recorded.find("\x1b[0;") == std::string::npos, noColour);
  }
}

// Ctrl-C during the alert: the alert stops, and so does the run, before its message.
TEST_F(RecordedTerminalRunTest, CtrlCDuringTheAlertEndsTheRunWithStatus255) {
  TerminalSession terminal(Command("MISSING.BBS"));
  Go(terminal);
  terminal.WaitFor(testing::kTitleRow, 20);
  terminal.Press("C-c");
  const std::vector<std::string> rows = Rows(terminal.WaitFor("EXIT=", 20));
  EXPECT_EQ(rows[2], testing::kTitleRow);
  EXPECT_EQ(rows[3], "EXIT=255");
  EXPECT_EQ(Recorded().find("Dosen't Exist!"), std::string::npos);
}

// A diff on the terminal is read there: no screen is drawn over it, a list that cannot be checked
// has its line, and the summary follows the diff.
TEST_F(RecordedTerminalRunTest, ACheckAtTheTerminalShowsTheDiffAndNoScreen) {
  testing::WriteBytes(work_.Path("FILES.BBS"), "A.ZIP\r\n - b\r\n");
  TerminalSession terminal(Command("--check FILES.BBS MISSING.BBS"));
  Go(terminal);
  const std::vector<std::string> rows = Rows(terminal.WaitFor("EXIT=", 20));
  const std::vector<std::string> expected = {
      "--- FILES.BBS",
      "+++ FILES.BBS",
      "@@ -1,2 +1,2 @@",
      " A.ZIP",
      "- - b",
      "++b",
      "MISSING.BBS Dosen't Exist! (No such file or directory)",
      "descfix: 1 would change, 0 would not, 1 could not be checked.",
      "EXIT=2"};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 9), expected);
  EXPECT_EQ(Recorded().find("DESCFIX - Rewrites"), std::string::npos);
  EXPECT_EQ(testing::ReadBytes(work_.Path("FILES.BBS")), "A.ZIP\r\n - b\r\n");
}

TEST_F(TerminalRunTest, TheRuntimeErrorReportLandsOnTheFirstRow) {
  testing::WriteBytes(work_.Path("FILES.BBS"), " - b\r\n");
  std::filesystem::create_directory(work_.Path("DESCFIX.$$$"));
  const std::vector<std::string> rows = RunInTerminal("FILES.BBS");
  EXPECT_EQ(rows[0], "Runtime error 005 at 0001:0130.");
  EXPECT_EQ(rows[2], testing::kTitleRow);
  EXPECT_EQ(rows[3], "EXIT=5");
}

}  // namespace
}  // namespace descfix
