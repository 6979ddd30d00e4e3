// What descfix.exe does that the Linux build leaves to others: it expands the wildcards in a
// list's name itself. These run only on descfix.exe under wine.
#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr const char* kList = " - a continuation\r\n";
constexpr const char* kConverted = "+a continuation\r\n";

// The screen of a run over one list of kList's one line.
std::string Screen(const std::string& list) {
  return ExpectedScreen(
      {.list = list, .lineCount = "1", .notice = "  Finished: 1 line read, 1 rewritten."});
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
  EXPECT_NE(windows.standardError.find("Finished: 28 lines read, 12 rewritten."),
            std::string::npos);
  EXPECT_EQ(testing::DirectoryEntries(Path("windows")),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  EXPECT_EQ(testing::DirectoryEntries(Path("windows")), testing::DirectoryEntries(Path("linux")));
  EXPECT_EQ(ReadBytes(Path("windows/FILES.BBS")), ReadBytes(Path("linux/FILES.BBS")));
  EXPECT_NE(ReadBytes(Path("windows/FILES.BBS")), example);
  EXPECT_EQ(ReadBytes(Path("windows/FILES.BAK")), example);
}

TEST_F(WindowsProgramTest, AWildcardNamesEveryMatchingListInNameOrder) {
  for (const char* name : {"C.BBS", "a.bbs", "B.BBS", "FILES.BBSOLD", "NOTE.TXT"}) {
    WriteBytes(Path(name), kList);
  }
  fs::create_directory(Path("DIR.BBS"));
  const ProgramResult result = testing::RunDescfix({"*.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, Screen("A.BBS") + Screen("B.BBS") + Screen("C.BBS") +
                                      "descfix: 3 converted, 0 left as they were, 0 refused.\n");
  for (const char* name : {"a.bbs", "B.BBS", "C.BBS"}) {
    EXPECT_EQ(ReadBytes(Path(name)), kConverted) << name;
  }
  for (const char* backup : {"a.BAK", "B.BAK", "C.BAK"}) {
    EXPECT_EQ(ReadBytes(Path(backup)), kList) << backup;
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBSOLD")), kList);
  EXPECT_EQ(ReadBytes(Path("NOTE.TXT")), kList);
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
            (std::vector<std::string>{"B.BAK", "B.BBS", "C.BAK", "C.BBS", "DIR.BBS", "FILES.BBSOLD",
                                      "NOTE.TXT", "a.BAK", "a.bbs"}));
}

TEST_F(WindowsProgramTest, AWildcardInAnotherDirectoryKeepsTheDirectory) {
  fs::create_directory(Path("area"));
  WriteBytes(Path("area/FILES.BBS"), kList);
  const ProgramResult result = testing::RunDescfix({"area\\FIL?S.*"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, Screen("AREA\\FILES.BBS"));
  EXPECT_EQ(ReadBytes(Path("area/FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("area/FILES.BAK")), kList);
}

// The line below the screen gives the reason in Windows' own words: a file, or a folder on the
// way, that the system cannot find, as for a name without a wildcard.
TEST_F(WindowsProgramTest, AWildcardThatMatchesNothingIsAMissingList) {
  WriteBytes(Path("NOTE.TXT"), kList);
  const ProgramResult result = testing::RunDescfix({"*.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " *.BBS Dosen't Exist!",
                            .below = "*.BBS Dosen't Exist! (" + testing::Reason(ENOENT) + ")"}));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"NOTE.TXT"});
}

TEST_F(WindowsProgramTest, AMissingFolderIsAMissingList) {
  const ProgramResult result = testing::RunDescfix({"AREA\\FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " AREA\\FILES.BBS Dosen't Exist!",
                            .below = "AREA\\FILES.BBS Dosen't Exist! (Path not found)"}));
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{});
}

// "*." names the files without an extension, as cmd reads it; "*.*" every file.
TEST_F(WindowsProgramTest, AWildcardEndingInADotNamesTheListsWithoutAnExtension) {
  for (const char* name : {"FILES", "Notes", "A.BBS"}) {
    WriteBytes(Path(name), kList);
  }
  const ProgramResult result = testing::RunDescfix({"*."}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  const auto screen = [](const std::string& list) {
    return ExpectedScreen({.list = list,
                           .backup = list + ".BAK",
                           .lineCount = "1",
                           .notice = "  Finished: 1 line read, 1 rewritten."});
  };
  EXPECT_EQ(result.standardError, screen("FILES") + screen("NOTES") +
                                      "descfix: 2 converted, 0 left as they were, 0 refused.\n");
  EXPECT_EQ(ReadBytes(Path("FILES")), kConverted);
  EXPECT_EQ(ReadBytes(Path("Notes")), kConverted);
  EXPECT_EQ(ReadBytes(Path("A.BBS")), kList);
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
            (std::vector<std::string>{"A.BBS", "FILES", "FILES.BAK", "Notes", "Notes.BAK"}));
}

// A DOS screen showed a name in code page 437: é is there, Ω too (as a Greek letter of its
// mathematics), € is not. Off the screen, in UTF-8, every character reads as it is.
TEST_F(WindowsProgramTest, ANameShowsInCodePage437OnTheScreenAndWholeBelowIt) {
  WriteBytes(Path("Caf\xC3\xA9\xE2\x82\xAC\xCE\xA9.bbs"), kList);
  const ProgramResult result = testing::RunDescfix({"*.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  // "CAFé?Ω.BBS", each cell shown by its glyph.
  EXPECT_EQ(result.standardError, Screen("CAF\xC3\xA9?\xCE\xA9.BBS"));
  EXPECT_EQ(ReadBytes(Path("Caf\xC3\xA9\xE2\x82\xAC\xCE\xA9.bbs")), kConverted);
  const ProgramResult quiet =
      testing::RunDescfix({"/Q", "Caf\xC3\xA9\xE2\x82\xAC.TXT"}, work_.Root());
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.standardError,
            "CAF\xC3\xA9\xE2\x82\xAC.TXT Dosen't Exist! (" + testing::Reason(ENOENT) + ")\n");
}

TEST_F(WindowsProgramTest, AWildcardInADirectoryPartNamesTheListOfEachMatchingDirectory) {
  for (const char* area : {"AREA2", "AREA1", "OTHER"}) {
    fs::create_directory(Path(area));
    WriteBytes(Path(area) + "/FILES.BBS", kList);
  }
  const ProgramResult result = testing::RunDescfix({"AREA?\\FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, Screen("AREA1\\FILES.BBS") + Screen("AREA2\\FILES.BBS") +
                                      "descfix: 2 converted, 0 left as they were, 0 refused.\n");
  for (const char* area : {"AREA1", "AREA2"}) {
    EXPECT_EQ(ReadBytes(Path(area) + "/FILES.BBS"), kConverted) << area;
    EXPECT_EQ(ReadBytes(Path(area) + "/FILES.BAK"), kList) << area;
    EXPECT_EQ(testing::DirectoryEntries(Path(area)),
              (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}))
        << area;
  }
  EXPECT_EQ(ReadBytes(Path("OTHER/FILES.BBS")), kList);
  EXPECT_EQ(testing::DirectoryEntries(Path("OTHER")), std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
            (std::vector<std::string>{"AREA1", "AREA2", "OTHER"}));
}

TEST_F(WindowsProgramTest, AWildcardDirectoryWithoutTheListIsAMissingList) {
  fs::create_directory(Path("AREA1"));
  WriteBytes(Path("AREA1/FILES.BBS"), kList);
  const ProgramResult result = testing::RunDescfix({"*\\Notes.bbs"}, work_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  // The line below gives the reason in Windows' own words.
  EXPECT_EQ(result.standardError.rfind(ExpectedScreen({.message = " *\\NOTES.BBS Dosen't Exist!"}) +
                                           "*\\NOTES.BBS Dosen't Exist! (",
                                       0),
            0u)
      << result.standardError;
  EXPECT_EQ(ReadBytes(Path("AREA1/FILES.BBS")), kList);
  EXPECT_EQ(testing::DirectoryEntries(Path("AREA1")), std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"AREA1"});
}

constexpr const char* kWindowsUsage =
    "Usage: DESCFIX [/CHECK] [/Q | /V] [/K] [/FILES:file] list...\n"
    "       DESCFIX /? | /VERSION\n";

// The help in the form of Windows' own commands: the usage with the switches, each switch on a
// line of its own, the ERRORLEVELs, and the manual that is beside the program, in lines that fit
// a console and end in CR LF; nothing of the Linux manual page.
TEST_F(WindowsProgramTest, GivesItsHelpInTheFormOfWindowsCommands) {
  WriteBytes(Path("FILES.BBS"), kList);
  const ProgramResult help = testing::RunDescfix({"-?"}, work_.Root());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.standardError, "");
  const std::string text = testing::OwnTextOnStandardOutput(help);
  EXPECT_EQ(text.rfind(std::string(kWindowsUsage) + "\n", 0), 0u) << text;
  for (const char* line : {"\n  list         a file list", "\n  /CHECK       change nothing",
                           "\n  /Q           no screen", "\n  /V           no screen",
                           "\n  /K           give each", "\n  /FILES:file  also convert",
                           "\n  /VERSION     show the version", "\n  /?           show this help\n",
                           "\nERRORLEVEL: 0 every list converted", "DESCFIX.TXT"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  for (const char* linuxWord : {"descfix(1)", "man ", "/srv", "cron"}) {
    EXPECT_EQ(text.find(linuxWord), std::string::npos) << linuxWord;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  }
  // Any of the help's names, in any case, before or after a list.
  for (const char* asked : {"/h", "/HELP", "/Help", "--help", "-h"}) {
    EXPECT_EQ(testing::RunDescfix({"FILES.BBS", asked}, work_.Root()).standardOutput,
              help.standardOutput)
        << asked;
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
}

// Every Windows command answers /? with its help; a one-letter file in the drive's root, which
// /? would match as a pattern, is left alone.
TEST_F(WindowsProgramTest, AnswersTheSystemsHelpSwitchWithItsHelp) {
  const std::string rootFile = "/Q";
  if (fs::exists(rootFile)) {
    GTEST_SKIP() << rootFile << " is there already, and not the test's to change";
  }
  WriteBytes(rootFile, kList);
  const ProgramResult expected = testing::RunDescfix({"-?"}, work_.Root());
  const ProgramResult result = testing::RunDescfix({"/?"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, expected.standardOutput);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(ReadBytes(rootFile), kList);
  EXPECT_FALSE(fs::exists("/Q.BAK"));
  fs::remove(rootFile);
}

// A slash and letters is an option, in any case, wherever it stands: never a list.
TEST_F(WindowsProgramTest, ReadsTheSystemsFormOfAnOption) {
  WriteBytes(Path("FILES.BBS"), kList);
  const ProgramResult checked = testing::RunDescfix({"FILES.BBS", "/check"}, work_.Root());
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.standardOutput.rfind("--- FILES.BBS\t\n+++ FILES.BBS\t\n", 0), 0u);
  // /Q is quiet: a refused list gets its line, and no screen is shown.
  const ProgramResult quiet = testing::RunDescfix({"/q", "MISSING.BBS"}, work_.Root());
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.standardError, "MISSING.BBS Dosen't Exist! (" + testing::Reason(ENOENT) + ")\n");
  const struct {
    const char* option;
    const char* message;
  } wrong[] = {{"/X", "unrecognized option '/X'"},
               {"/FILES", "option '/FILES' requires an argument"},
               {"/files:", "option '/files' requires an argument"}};
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.option);
    const ProgramResult unknown = testing::RunDescfix({c.option, "FILES.BBS"}, work_.Root());
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.standardOutput, "");
    EXPECT_EQ(unknown.standardError, std::string("descfix: ") + c.message + "\n" + kWindowsUsage);
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
  // /V tells every list, /FILES: names the lists in a file.
  WriteBytes(Path("AREAS.TXT"), "FILES.BBS\r\n");
  const ProgramResult verbose = testing::RunDescfix({"/v", "/Files:AREAS.TXT"}, work_.Root());
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.standardOutput, "");
  EXPECT_EQ(verbose.standardError, "FILES.BBS: converted, 1 line read, 1 rewritten.\n");
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
}

// Windows names one file in either case: two lists whose backups differ in case alone would share
// one, and the second would overwrite the first's only copy of its list.
TEST_F(WindowsProgramTest, ListsWhoseBackupsDifferInCaseAloneAreRefused) {
  WriteBytes(Path("files.bbs"), kList);
  WriteBytes(Path("Files.Txt"), kList);
  for (const std::vector<std::string>& lists :
       {std::vector<std::string>{"files.bbs", "FILES.TXT"}, std::vector<std::string>{"FILES.*"}}) {
    SCOPED_TRACE(lists.front());
    const ProgramResult result = testing::RunDescfix(lists, work_.Root());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.standardError.find(" would share the backup FILES.BAK!"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(testing::DirectoryEntries(work_.Root()),
              (std::vector<std::string>{"Files.Txt", "files.bbs"}));
    EXPECT_EQ(ReadBytes(Path("files.bbs")), kList);
    EXPECT_EQ(ReadBytes(Path("Files.Txt")), kList);
  }
}

// wine shows a Unix link as the file it leads to, so descfix.exe cannot see one planted at the
// backup's name or the temporary file's. It writes through neither and removes no target: the
// backup takes the link's name, and a file that stands at the temporary file's name, which it
// cannot remove without perhaps removing a link's target, ends the run as a file it cannot make.
TEST_F(WindowsProgramTest, NeverWritesThroughOrRemovesWhatALinkItCannotSeeLeadsTo) {
  const std::string precious = "root:x:0:0:a file the run must never write\n";
  WriteBytes(Path("TARGET"), precious);
  WriteBytes(Path("FILES.BBS"), kList);
  fs::create_symlink("TARGET", Path("FILES.BAK"));
  ProgramResult result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadBytes(Path("TARGET")), precious);
  EXPECT_FALSE(fs::is_symlink(Path("FILES.BAK")));
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kConverted);

  WriteBytes(Path("FILES.BBS"), kList);
  fs::create_symlink("TARGET", Path("DESCFIX.$$$"));
  result = testing::RunDescfix({"FILES.BBS"}, work_.Root());
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.standardOutput, testing::Report("005", "0001:01B0"));
  EXPECT_EQ(ReadBytes(Path("TARGET")), precious);
  EXPECT_TRUE(fs::is_symlink(Path("DESCFIX.$$$")));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kList);
}

}  // namespace
}  // namespace descfix
