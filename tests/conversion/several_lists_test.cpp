// Several lists in one run, each converted as a run of its own would convert it, and the check
// that changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/faulty_file_system.h"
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

// The expected screen of one conversion that got as far as reading lines. Each text carries its
// own indent: one blank brings it to column 2, and a second is the message's own first character.
// On row 9 the label and its blanks fill 20 columns, so the count lands in column 21. The notice
// is passed with its indent because refusals start one column further left than "Finished".
std::string Screen(const std::string& list, const std::string& backup, const std::string& count,
                   const std::string& notice) {
  return PlainScreen({{3, kTitleRow},
                      {6, "  Making Backup: " + list + " --> " + backup},
                      {8, "  Processing File: " + list},
                      {9, "  Processing Line:  " + count},
                      {11, notice}});
}

// Like Screen but without row 6, since a check makes no backup.
std::string CheckScreen(const std::string& list, const std::string& count,
                        const std::string& notice) {
  return PlainScreen({{3, kTitleRow},
                      {8, "  Processing File: " + list},
                      {9, "  Processing Line:  " + count},
                      {11, notice}});
}

// A file's bytes with its modification time, which a check must leave as they are.
struct FileState {
  std::string bytes;
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The time shows up a rewrite with
  // identical bytes, which comparing the bytes alone would miss.
  std::int64_t modified;
  friend bool operator==(const FileState&, const FileState&) = default;
};

// A failed stat is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value.
FileState StateOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  // The seconds are widened before the multiplication, so that the product does not overflow where
  // time_t has 32 bits.
  return {ReadBytes(path),
          std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// gtest makes a new fixture for each test, so each one starts in an empty directory of its own,
// and lists named without a path are found there.
class SeveralListsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }
  // Names directly inside one directory, the scratch root unless a subdirectory is given. Tests
  // compare the whole listing, so a leftover temporary file or an unexpected backup fails them.
  std::vector<std::string> Entries(const std::string& directory = "") const {
    return testing::DirectoryEntries(directory.empty() ? work_.Root() : Path(directory));
  }

  testing::ScratchDirectory work_;
};

// Two of the lists share the name FILES.BBS in different directories. Each backup goes beside its
// own list, so neither overwrites the other and the run is not refused for a shared backup.
TEST_F(SeveralListsTest, ConvertsEachInTurnWithItsOwnBackupAndScreen) {
  fs::create_directories(Path("area1"));
  fs::create_directories(Path("area2"));
  WriteBytes(Path("area1/FILES.BBS"), "A.ZIP\r\n - a\r\n");
  WriteBytes(Path("area2/FILES.BBS"), " | b\r\n");
  WriteBytes(Path("area2/NEW.BBS"), "C.ZIP\r\n");
  const ProgramResult result = Run({"area1/FILES.BBS", "area2/FILES.BBS", "area2/NEW.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  // The names are given partly in lower case and shown in capitals. Each list starts again from
  // the title row, and the closing count comes after the last screen.
  EXPECT_EQ(
      result.standardError,
      Screen("AREA1/FILES.BBS", "AREA1/FILES.BAK", "2", "  Finished: 2 lines read, 1 rewritten.") +
          Screen("AREA2/FILES.BBS", "AREA2/FILES.BAK", "1",
                 "  Finished: 1 line read, 1 rewritten.") +
          Screen("AREA2/NEW.BBS", "AREA2/NEW.BAK", "1", "  Finished: 1 line read, 0 rewritten.") +
          "3 of 3 lists converted.\n");
  EXPECT_EQ(ReadBytes(Path("area1/FILES.BBS")), "A.ZIP\r\n+a\r\n");
  EXPECT_EQ(ReadBytes(Path("area1/FILES.BAK")), "A.ZIP\r\n - a\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/FILES.BBS")), "+b\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/FILES.BAK")), " | b\r\n");
  EXPECT_EQ(ReadBytes(Path("area2/NEW.BAK")), "C.ZIP\r\n");
  // The backups lie in the two areas, so the root must hold nothing new, a temporary file
  // included.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"area1", "area2"}));
}

// A list that is refused is left as it is, and the lists after it are converted all the same; at
// the end the run says which were not, and why.
TEST_F(SeveralListsTest, GoesOnPastTheListsThatAreRefusedAndSumsUp) {
  for (const char* name : {"A.BBS", "C.BBS", "E.BBS"}) {
    WriteBytes(Path(name), " - a\r\n");
  }
  // Bare \n does not end a line here: the whole file is read as one line, which is why its screen
  // counts 1.
  WriteBytes(Path("UNIX.BBS"), "A.ZIP  a file\n - more\n");
  const ProgramResult result = Run({"A.BBS", "MISSING.BBS", "C.BBS", "UNIX.BBS", "E.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  const std::string converted = "  Finished: 1 line read, 1 rewritten.";
  // The missing list is refused on row 5, before any backup, while the Unix one is refused on row
  // 11, once its lines are read. The summary puts the list's name before the refusal, so a message
  // that itself starts with the name shows it twice.
  EXPECT_EQ(
      result.standardError,
      Screen("A.BBS", "A.BAK", "1", converted) +
          PlainScreen({{3, kTitleRow}, {5, " MISSING.BBS Dosen't Exist!"}}) +
          Screen("C.BBS", "C.BAK", "1", converted) +
          Screen("UNIX.BBS", "UNIX.BAK", "1", " UNIX.BBS has Unix line ends.. list not changed!") +
          Screen("E.BBS", "E.BAK", "1", converted) +
          "3 of 5 lists converted.\n"
          "  MISSING.BBS: MISSING.BBS Dosen't Exist!\n"
          "  UNIX.BBS: UNIX.BBS has Unix line ends.. list not changed!\n");
  for (const char* name : {"A.BBS", "C.BBS", "E.BBS"}) {
    EXPECT_EQ(ReadBytes(Path(name)), "+a\r\n") << name;
  }
  EXPECT_EQ(ReadBytes(Path("UNIX.BBS")), "A.ZIP  a file\n - more\n");
  // UNIX.BAK stays although its list was refused, because the backup is made before the lines are
  // read. MISSING.BBS leaves no entry at all.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.BAK", "A.BBS", "C.BAK", "C.BBS", "E.BAK",
                                                 "E.BBS", "UNIX.BAK", "UNIX.BBS"}));
}

// A failed file operation is no refusal: the run ends at once, with its report and no summary.
TEST_F(SeveralListsTest, ARunTimeErrorEndsTheRunAtOnce) {
  // The fault is planted in an object handed to the run inside this process, where a separate
  // Windows program could not meet it.
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  for (const char* name : {"A.BBS", "B.BBS", "C.BBS"}) {
    WriteBytes(Path(name), " - a\r\n");
  }
  testing::FaultyFileSystem files;
  // Only the first read of B.BBS fails, so A.BBS is converted in full before the error.
  files.FailAt(testing::Call::kRead, 1, EIO, "B.BBS");
  const ProgramResult result =
      testing::RunInProcess({"A.BBS", "B.BBS", "C.BBS"}, work_.Root(), files);
  // The status is the run-time error's own code, not the 1 of a refusal, and its report goes to
  // standard output while the screen is on standard error.
  EXPECT_EQ(result.status, 161);
  EXPECT_EQ(result.standardOutput, testing::Report("161", "0002:0020"));
  // The screen of B.BBS stops at row 6: the read fails while the backup is being made, before any
  // line is processed.
  EXPECT_EQ(result.standardError,
            Screen("A.BBS", "A.BAK", "1", "  Finished: 1 line read, 1 rewritten.") +
                PlainScreen({{3, kTitleRow}, {6, "  Making Backup: B.BBS --> B.BAK"}}));
  EXPECT_EQ(ReadBytes(Path("B.BBS")), " - a\r\n");
  EXPECT_EQ(ReadBytes(Path("C.BBS")), " - a\r\n");
  // No B.BAK is left from the backup that failed, and no C.BAK exists because the run never
  // reached C.BBS.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.BAK", "A.BBS", "B.BBS", "C.BBS"}));
}

// One command line that must be refused as a whole. The name becomes part of the gtest test name,
// so it may hold only letters and digits; the message is given without the blank that indents it
// on the screen.
struct RefusedCommandCase {
  std::string name;
  std::vector<std::string> lists;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const RefusedCommandCase& c) {
    return out << c.name;
  }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class RefusedCommandTest : public SeveralListsTest,
                           public ::testing::WithParamInterface<RefusedCommandCase> {};

// The lists are compared with each other before the first is converted. OTHER.BBS is a good list
// and comes first in some cases, yet it must keep its bytes and get no backup.
TEST_P(RefusedCommandTest, TouchesNothing) {
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  WriteBytes(Path("FILES.TXT"), " - b\r\n");
  WriteBytes(Path("OTHER.BBS"), " - c\r\n");
  // Two names for one file that share no spelling, so comparing the names alone would not find the
  // clash.
  fs::create_hard_link(Path("FILES.BBS"), Path("LINKED.BBS"));
  const std::vector<std::string> before = Entries();
  const ProgramResult result = Run(GetParam().lists);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, PlainScreen({{3, kTitleRow}, {5, " " + GetParam().message}}));
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.TXT")), " - b\r\n");
  EXPECT_EQ(ReadBytes(Path("OTHER.BBS")), " - c\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedCommandTest,
    ::testing::Values(RefusedCommandCase{"OneNameTwice",
                                         {"OTHER.BBS", "FILES.BBS", "FILES.BBS"},
                                         "FILES.BBS and FILES.BBS are one file!"},
                      RefusedCommandCase{"AnotherSpelling",
                                         {"FILES.BBS", "./FILES.BBS"},
                                         "FILES.BBS and ./FILES.BBS are one file!"},
                      RefusedCommandCase{"AHardLink",
                                         {"FILES.BBS", "OTHER.BBS", "LINKED.BBS"},
                                         "FILES.BBS and LINKED.BBS are one file!"},
                      RefusedCommandCase{
                          "OneBackup",
                          {"FILES.BBS", "FILES.TXT"},
                          "FILES.BBS and FILES.TXT would share the backup FILES.BAK!"},
                      RefusedCommandCase{"ABackupOfAnother",
                                         {"OTHER.BBS", "FILES.BAK", "FILES.BBS"},
                                         "FILES.BAK is the backup of FILES.BBS!"}),
    [](const auto& info) { return info.param.name; });

// --- The check -----------------------------------------------------------------------------

const std::string kList =
    "PKZ204G.EXE  PkZip\r\n"
    "   - compression\r\n"
    "   | from PKWARE\r\n"
    "A1.ZIP\r\nA2.ZIP\r\nA3.ZIP\r\nA4.ZIP\r\nA5.ZIP\r\nA6.ZIP\r\nA7.ZIP\r\nA8.ZIP\r\n"
    " - far below\r\n"
    "LAST.ZIP";

// The list's lines without their line ends, one a line, as a patch is applied to them.
std::string LinesOf(const std::string& list) {
  // "A\r\nB" becomes "A\nB\n": a last line without a line end gets one too, and an empty list
  // gives an empty string.
  std::string lines;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find("\r\n", start);
    lines += list.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    // Steps over both characters of the line end; after an unended last line it moves to the end
    // of the text, which stops the loop.
    start = end == std::string::npos ? list.size() : end + 2;
  }
  return lines;
}

TEST_F(SeveralListsTest, ACheckShowsTheChangesAsAPatchAndWritesNothing) {
  WriteBytes(Path("FILES.BBS"), kList);
  const FileState before = StateOf(Path("FILES.BBS"));
  const ProgramResult result = Run({"--check", "FILES.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput,
            "--- FILES.BBS\n"
            "+++ FILES.BBS\n"
            "@@ -1,6 +1,6 @@\n"
            " PKZ204G.EXE  PkZip\n"
            "-   - compression\n"
            "-   | from PKWARE\n"
            "++compression\n"
            "++from PKWARE\n"
            " A1.ZIP\n"
            " A2.ZIP\n"
            " A3.ZIP\n"
            "@@ -9,5 +9,5 @@\n"
            " A6.ZIP\n"
            " A7.ZIP\n"
            " A8.ZIP\n"
            "- - far below\n"
            "++far below\n"
            " LAST.ZIP\n");
  EXPECT_EQ(result.standardError,
            CheckScreen("FILES.BBS", "13", "  Checked: 13 lines read, 3 would be rewritten."));
  EXPECT_EQ(StateOf(Path("FILES.BBS")), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"FILES.BBS"});

  // patch applies it to the list's lines and gives the converted lines.
  testing::ScratchDirectory patched;
  // The diff's lines end in \n alone, so patch gets the list in the same form. Both headers name
  // FILES.BBS, and -p0 takes that name as it stands in this directory.
  WriteBytes(patched.Path("FILES.BBS"), LinesOf(kList));
  WriteBytes(patched.Path("diff"), result.standardOutput);
  const std::string command =
      "cd '" + patched.Root() + "' && patch --quiet -p0 <diff >/dev/null 2>&1";
  // The skip stands here so that the checks above have already run, whether patch is installed or
  // not.
  if (std::system("command -v patch >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "patch is not installed: the diff is not applied";
  }
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadBytes(patched.Path("FILES.BBS")),
            LinesOf("PKZ204G.EXE  PkZip\r\n+compression\r\n+from PKWARE\r\n"
                    "A1.ZIP\r\nA2.ZIP\r\nA3.ZIP\r\nA4.ZIP\r\nA5.ZIP\r\nA6.ZIP\r\nA7.ZIP\r\n"
                    "A8.ZIP\r\n+far below\r\nLAST.ZIP"));
}

// The hunks of `diff -u` between the list's lines and the converted lines.
std::string HunksOfDiff(const std::string& list, const std::string& converted) {
  testing::ScratchDirectory scratch;
  WriteBytes(scratch.Path("old"), LinesOf(list));
  WriteBytes(scratch.Path("new"), LinesOf(converted));
  // tail drops the two header lines, whose names and times could not match the check's.
  const std::string command = "cd '" + scratch.Root() + "' && diff -u old new | tail -n +3 >hunks";
  // The pipeline's status is that of tail, so the 1 diff gives for differing files does not show.
  // A result of -1 means the command could not be started.
  EXPECT_NE(std::system(command.c_str()), -1);
  return ReadBytes(scratch.Path("hunks"));
}

// Where the changes fall decides how hunks begin, end and join: as diff -u has them.
TEST_F(SeveralListsTest, ACheckCutsItsHunksAsDiffDoes) {
  // A letter a line: c a continuation line, x an entry.
  for (const std::string shape : {"c", "xc", "xxxxc", "cx", "cxxxxxxc", "cxxxxxxxc",
                                  "xxxxcccxxxxxxxxxxxcxx", "ccccc", "xcxcxcxcxxxxxxxxxxxxxxxxc"}) {
    // Three lines of context on each side make six the widest gap that joins two changes:
    // "cxxxxxxc" is one hunk, and "cxxxxxxxc", with seven lines between, is two.
    SCOPED_TRACE(shape);
    std::string list;
    std::string converted;
    for (std::size_t line = 0; line < shape.size(); ++line) {
      // The number makes each line unique, so diff cannot pair a line with a repeat of it
      // elsewhere. "xc" gives FILE1.ZIP and "  - text 2", which converts to "+text 2".
      const std::string number = std::to_string(line + 1);
      list += shape[line] == 'c' ? "  - text " + number + "\r\n" : "FILE" + number + ".ZIP\r\n";
      converted += shape[line] == 'c' ? "+text " + number + "\r\n" : "FILE" + number + ".ZIP\r\n";
    }
    WriteBytes(Path("FILES.BBS"), list);
    const ProgramResult result = Run({"--check", "FILES.BBS"});
    EXPECT_EQ(result.status, 1);
    // The header is written out here because HunksOfDiff gives only what follows it.
    EXPECT_EQ(result.standardOutput,
              "--- FILES.BBS\n+++ FILES.BBS\n" + HunksOfDiff(list, converted));
  }
}

// With nothing to change, not even the two header lines are written, and the status is 0.
TEST_F(SeveralListsTest, ACheckOfAConvertedListSaysNothing) {
  WriteBytes(Path("FILES.BBS"), "A.ZIP\r\n+b\r\n");
  const FileState before = StateOf(Path("FILES.BBS"));
  const ProgramResult result = Run({"--check", "FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            CheckScreen("FILES.BBS", "2", "  Checked: 2 lines read, 0 would be rewritten."));
  EXPECT_EQ(StateOf(Path("FILES.BBS")), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"FILES.BBS"});
}

// Every list is checked, those that cannot be as well as those after them; the check then ends
// with 2 and says which could not be.
TEST_F(SeveralListsTest, AListThatCannotBeCheckedLeavesTheRestCheckedAndEndsWith2) {
  WriteBytes(Path("LONG.BBS"), "A.ZIP\r\n - " + std::string(300, 'x') + "\r\n");
  WriteBytes(Path("GOOD.BBS"), " - a\r\n");
  const FileState before = StateOf(Path("LONG.BBS"));
  const ProgramResult result = Run({"--check", "LONG.BBS", "MISSING.BBS", "GOOD.BBS"});
  // GOOD.BBS alone would give 1; a list that could not be checked outweighs it.
  EXPECT_EQ(result.status, 2);
  // A range of one line is written without its count, as "-1" rather than "-1,1". LONG.BBS adds
  // nothing to the diff.
  EXPECT_EQ(result.standardOutput, "--- GOOD.BBS\n+++ GOOD.BBS\n@@ -1 +1 @@\n- - a\n++a\n");
  EXPECT_EQ(
      result.standardError,
      CheckScreen("LONG.BBS", "2", " Line 2 is longer than 255 characters.. list not changed!") +
          PlainScreen({{3, kTitleRow}, {5, " MISSING.BBS Dosen't Exist!"}}) +
          CheckScreen("GOOD.BBS", "1", "  Checked: 1 line read, 1 would be rewritten.") +
          "1 of 3 lists checked.\n"
          "  LONG.BBS: Line 2 is longer than 255 characters.. list not changed!\n"
          "  MISSING.BBS: MISSING.BBS Dosen't Exist!\n");
  EXPECT_EQ(StateOf(Path("LONG.BBS")), before);
  // A check makes no backup even for a list it refuses after reading its lines.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"GOOD.BBS", "LONG.BBS"}));
}

// A diff that could not all be written is no check: whoever reads it is told so.
TEST_F(SeveralListsTest, ACheckWhoseDiffCannotBeWrittenEndsWith2AndSaysWhy) {
  // Where standard output leads, and the system's words for the error met when writing there.
  struct Output {
    testing::RunOptions::StandardOutput where;
    std::string reason;
  };
  for (const Output& output :
       {Output{testing::RunOptions::StandardOutput::kFull, "No space left on device"},
        Output{testing::RunOptions::StandardOutput::kPipeWithoutReader, "Broken pipe"}}) {
    SCOPED_TRACE(output.reason);
    WriteBytes(Path("FILES.BBS"), " - a\r\n");
    testing::RunOptions options;
    options.standardOutput = output.where;
    // The list is named twice because a single list gets no summary in any case, and its absence
    // below would prove nothing. A conversion would refuse this command line, but a check accepts
    // it.
    const ProgramResult result =
        testing::RunDescfix({"--check", "FILES.BBS", "FILES.BBS"}, work_.Root(), options);
    // An ordinary exit status also shows that the pipe without a reader did not end the process by
    // a signal.
    EXPECT_EQ(result.status, 2);
    const std::string said = "\ndescfix: standard output: ";
    // The leading newline makes the message start a line of its own below the screen, and
    // comparing up to the end of the text shows that nothing follows it.
    const std::size_t at = result.standardError.rfind(said);
    ASSERT_NE(at, std::string::npos) << result.standardError;
    // For the Windows program only the start of the message is checked, not the wording of the
    // reason.
    if (!testing::RunsWindowsProgram()) {
      EXPECT_EQ(result.standardError.substr(at), said + output.reason + "\n");
    }
    // The check ends there: no summary of the lists after it.
    EXPECT_EQ(result.standardError.find("lists checked"), std::string::npos);
    EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
  }
}

}  // namespace
}  // namespace descfix
