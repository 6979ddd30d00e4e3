/*
 * Runs the descfix program on lists in a scratch directory and checks what a caller can observe:
 * exit status, both output streams and the files left behind. The usual path is to write a list
 * through Path, start the program through Run, compare standard error with the text ExpectedScreen
 * builds, then read the list and its backup back byte for byte. Two parameterized suites share
 * that fixture, one for lists that are accepted and one for lists refused for their content. The
 * remaining tests cover naming, backups, summaries and a temporary file left over from before.
 * Comparisons are exact, so a changed blank, stop or line end in the output fails them.
 */
#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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
using testing::DirectoryEntries;
using testing::ExpectedScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::Shown;
using testing::WriteBytes;

// The tests look for this name at the root of the scratch directory: after a run it must be gone,
// and one found there beforehand is either refused as a list or, when it is a link, replaced.
const std::string kTemporary = "DESCFIX.$$$";

// A list with every kind of line: entries, dash and bar continuations, lines already in the
// plus form, look-alikes that are not continuations, empty and blank lines, a lone CR line end,
// an LF inside a line and a last line without a line end.
const std::string kList =
    "PKZ204G.EXE  202574 02-01-93  PKZip 2.04g, the compression utility\r\n"
    "                              - Compresses and archives files\r\n"
    "                              | from the PKWARE team\r\n"
    "ARJ241A.EXE  230103 05-10-93  ARJ archiver\r\n"
    "    --- with many dashes\r\n"
    " -| dashes then a bar\r\n"
    " |-x keeps the dash after the bar\r\n"
    "+Already in the plus form\r\n"
    " +Plus after a blank stays\r\n"
    "\t- a tab is not a blank\r\n"
    " x - the first character is not a mark\r\n"
    "\r\n"
    "     \r\n"
    "LHA213.EXE    52000 01-01-92  LHarc\r"
    " - lone CR line end\r"
    "a\nb with an LF inside\r\n"
    "   | last line without a line end";

// Seven of the 17 lines differ in their text: blanks, dashes, bars and the blanks after them, in
// that order, shrink to one plus. A dash after the bars is text already, so " |-x" becomes "+-x".
// Line ends change apart from that: the lone CR after "LHarc" becomes CR LF though its line is not
// rewritten, and the last line gains a CR LF.
const std::string kConverted =
    "PKZ204G.EXE  202574 02-01-93  PKZip 2.04g, the compression utility\r\n"
    "+Compresses and archives files\r\n"
    "+from the PKWARE team\r\n"
    "ARJ241A.EXE  230103 05-10-93  ARJ archiver\r\n"
    "+with many dashes\r\n"
    "+dashes then a bar\r\n"
    "+-x keeps the dash after the bar\r\n"
    "+Already in the plus form\r\n"
    " +Plus after a blank stays\r\n"
    "\t- a tab is not a blank\r\n"
    " x - the first character is not a mark\r\n"
    "\r\n"
    "     \r\n"
    "LHA213.EXE    52000 01-01-92  LHarc\r\n"
    "+lone CR line end\r\n"
    "a\nb with an LF inside\r\n"
    "+last line without a line end\r\n";

// GoogleTest builds a new fixture object for every test, so files do not carry over from one test
// to the next. Runs inside one test do share the directory, which the tests that loop or run twice
// must allow for.
class ConversionRunTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  // The root is handed over with the arguments because the tests pass relative names: "files.bbs"
  // given to the program has to mean the file written at Path("files.bbs").
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }
  // Comparing the full listing also catches files nobody asked for, such as a temporary file left
  // behind. It covers the root only, without the contents of subdirectories.
  std::vector<std::string> Entries() const { return DirectoryEntries(work_.Root()); }

  testing::ScratchDirectory work_;
};

TEST_F(ConversionRunTest, ConvertsEveryKindOfLine) {
  WriteBytes(Path("files.bbs"), kList);
  const ProgramResult result = Run({"files.bbs"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  // The count of 17 holds only if a lone CR ends a line and a lone LF does not: "a\nb with an LF
  // inside" is one line. The screen goes to standard error, which leaves standard output empty.
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = Shown("files.bbs"),
                            .lineCount = "17",
                            .notice = "  Finished: 17 lines read, 7 rewritten."}));
  EXPECT_EQ(ReadBytes(Path("files.bbs")), kConverted);
  // The backup is the original itself, with its lone CR line ends and its unfinished last line,
  // not a tidied copy.
  EXPECT_EQ(ReadBytes(Path("files.BAK")), kList);
  // Expected names stand in byte order, where capitals come before small letters: "files.BAK"
  // sorts ahead of "files.bbs".
  EXPECT_EQ(Entries(), (std::vector<std::string>{"files.BAK", "files.bbs"}));
}

// A name cannot start a line of its own in the transcript, nor send a sequence to the terminal
// that shows the transcript later.
TEST_F(ConversionRunTest, ANameWithControlCharactersShowsThemAsGlyphs) {
  SKIP_FOR_WINDOWS_PROGRAM("a Windows file name cannot hold control characters");
  const std::string name = "files\x1b[2J\a\n Finished.bbs";
  WriteBytes(Path(name), " - x\r\n");
  const ProgramResult result = Run({name});
  EXPECT_EQ(result.status, 0);
  // The escape character shows as ←, the bell as • and the line feed as ◙, while the harmless
  // "[2J" stays as text. Only the display changes: the file is still opened under its raw name, as
  // the read below confirms.
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "files←[2J•◙ Finished.bbs",
                            .lineCount = "1",
                            .notice = "  Finished: 1 line read, 1 rewritten."}));
  EXPECT_EQ(ReadBytes(Path(name)), "+x\r\n");
}

// The second night finds the list converted already: it is left alone, its bytes and times and
// its backup, the original, as they were.
TEST_F(ConversionRunTest, ConvertingTwiceLeavesTheListAndItsBackupAsTheyWere) {
  WriteBytes(Path("FILES.BBS"), kList);
  // An ASSERT, since without a finished first conversion the times and inodes taken next would be
  // no baseline for the second run.
  ASSERT_EQ(Run({"FILES.BBS"}).status, 0);
  const auto listTime = fs::last_write_time(Path("FILES.BBS"));
  const auto backupTime = fs::last_write_time(Path("FILES.BAK"));
  // Equal bytes and times could also come from a file written anew and given its old time; a
  // changed inode gives such a replacement away. The keyword struct is needed because the function
  // stat hides the type of the same name. A failed stat is reported by EXPECT, as ASSERT cannot be
  // used in a function that returns a value, and the zeroed struct then yields 0.
  const auto inodeOf = [this](const char* name) {
    struct stat status {};
    EXPECT_EQ(stat(Path(name).c_str(), &status), 0);
    return status.st_ino;
  };
  const ino_t listInode = inodeOf("FILES.BBS");
  const ino_t backupInode = inodeOf("FILES.BAK");
  const ProgramResult again = Run({"FILES.BBS"});
  EXPECT_EQ(again.status, 0);
  // The count is 17 again because the first run turned each line end into one CR LF and joined or
  // split nothing. Lines in the plus form do not count as rewritten. The two stops are right: the
  // notice ends in one and the added remark begins with another.
  EXPECT_EQ(
      again.standardError,
      ExpectedScreen({.list = "FILES.BBS",
                      .backupShown = false,
                      .lineCount = "17",
                      .notice = "  Finished: 17 lines read, 0 rewritten.. list left as it was."}));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), kList);
  EXPECT_EQ(fs::last_write_time(Path("FILES.BBS")), listTime);
  EXPECT_EQ(fs::last_write_time(Path("FILES.BAK")), backupTime);
  EXPECT_EQ(inodeOf("FILES.BBS"), listInode);
  EXPECT_EQ(inodeOf("FILES.BAK"), backupInode);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

TEST_F(ConversionRunTest, WithoutAnArgumentShowsTheUsage) {
  // An empty argument must act like no argument at all and not be taken for a list with an empty
  // name. Both count as a request for help, hence status 0.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    const ProgramResult result = Run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, ExpectedScreen({.message = " Usage: DESCFIX <filename>"}));
    EXPECT_LT(result.seconds, 1.0) << "no alert for a missing argument";
    EXPECT_TRUE(Entries().empty());
  }
}

// Off a terminal the alert is neither sounded nor waited for.
TEST_F(ConversionRunTest, AMissingListIsReportedByItsNameAsGiven) {
  const ProgramResult result = Run({"files.bbs"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  // The failure appears twice: on the screen after a blank, without a reason, and below it with
  // the system's reason for ENOENT in parentheses.
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " " + Shown("files.bbs") + " Dosen't Exist!",
                            .below = Shown("files.bbs") + " Dosen't Exist! (" +
                                     testing::Reason(ENOENT) + ")"}));
  EXPECT_TRUE(Entries().empty());
}

// One accepted list and its expected outcome. The name becomes part of the GoogleTest name, so it
// must be unique in the suite and hold only letters and digits. If converted equals list, the case
// also expects no backup. The notice is given without the remark about a list left alone, which
// the test adds itself.
struct ListCase {
  std::string name;
  std::string list;
  std::string converted;
  std::string lineCount;
  std::string notice;
  // Lets GoogleTest print a case by its name; without it a failure would dump the raw bytes of the
  // struct.
  friend std::ostream& operator<<(std::ostream& out, const ListCase& c) { return out << c.name; }
};

class ListContentTest : public ConversionRunTest, public ::testing::WithParamInterface<ListCase> {};

// A list that the conversion leaves byte for byte as it is gets no backup: the notice says so.
TEST_P(ListContentTest, RewritesTheListAndKeepsTheOriginalInTheBackup) {
  WriteBytes(Path("FILES.BBS"), GetParam().list);
  const ProgramResult result = Run({"FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  // Decided by comparing bytes, not by the number of rewritten lines. "CrCrLf" rewrites 0 lines,
  // yet its lone CR becomes CR LF, so the file changes and a backup is due. "Empty" stays equal
  // and gets none.
  const bool leftAlone = GetParam().converted == GetParam().list;
  EXPECT_EQ(
      result.standardError,
      ExpectedScreen({.list = "FILES.BBS",
                      .backupShown = !leftAlone,
                      .lineCount = GetParam().lineCount,
                      .notice = GetParam().notice + (leftAlone ? ". list left as it was." : "")}));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), GetParam().converted);
  EXPECT_EQ(testing::Exists(Path("FILES.BAK")), !leftAlone);
  if (!leftAlone) {
    EXPECT_EQ(ReadBytes(Path("FILES.BAK")), GetParam().list);
  }
  // Checked by name because the set of files differs between cases, with or without a backup.
  EXPECT_FALSE(testing::Exists(Path(kTemporary)));
}

// The byte 0x1A ends the data, is not written back and is not counted as a line. "CrCrLf" has two
// lines: the first CR ends "abc", the CR LF after it ends an empty line. "FullLengthLine" is 2 +
// 253 = 255 characters, and the cases after it go past that length. In "ContinuationMarksPast255"
// 100 blanks, 200 dashes, 100 bars and a blank all shrink to one plus, and the dash of "-x" stays
// because the blank before it closed the marks. Blanks alone, however many, are no continuation.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListContentTest,
    ::testing::Values(
        ListCase{"Empty", "", "", "", "  Finished: 0 lines read, 0 rewritten."},
        ListCase{"OnlyEndOfData", "\x1A", "", "", "  Finished: 0 lines read, 0 rewritten."},
        ListCase{"EndOfDataAfterTheLastLine", "A.ZIP\r\n - b\r\n\x1A", "A.ZIP\r\n+b\r\n", "2",
                 "  Finished: 2 lines read, 1 rewritten."},
        ListCase{"OnlyEndOfDataAfterTheEnd", "A.ZIP\r\n\x1A\x1A\x1A", "A.ZIP\r\n", "1",
                 "  Finished: 1 line read, 0 rewritten."},
        ListCase{"StrayLfInACrLfList", "A.ZIP\nB.ZIP\r\n - b\r\n", "A.ZIP\nB.ZIP\r\n+b\r\n", "2",
                 "  Finished: 2 lines read, 1 rewritten."},
        ListCase{"CrCrLf", "abc\r\r\n", "abc\r\n\r\n", "2",
                 "  Finished: 2 lines read, 0 rewritten."},
        ListCase{"FullLengthLine", " -" + std::string(253, 'd') + "\r\n",
                 "+" + std::string(253, 'd') + "\r\n", "1",
                 "  Finished: 1 line read, 1 rewritten."},
        // A line of any length is carried whole, and the rule is the whole line's.
        ListCase{"LongContinuation", "A.ZIP\r\n - " + std::string(500, 'd') + "\r\n",
                 "A.ZIP\r\n+" + std::string(500, 'd') + "\r\n", "2",
                 "  Finished: 2 lines read, 1 rewritten."},
        ListCase{"LongLineThatIsNoContinuation", "A.ZIP  " + std::string(500, 'd') + "\r\n - x\r\n",
                 "A.ZIP  " + std::string(500, 'd') + "\r\n+x\r\n", "2",
                 "  Finished: 2 lines read, 1 rewritten."},
        ListCase{"ContinuationAfter300Blanks", std::string(300, ' ') + "-|  x" + "\r\n", "+x\r\n",
                 "1", "  Finished: 1 line read, 1 rewritten."},
        ListCase{"ContinuationMarksPast255",
                 std::string(100, ' ') + std::string(200, '-') + std::string(100, '|') + " -x\r\n",
                 "+-x\r\n", "1", "  Finished: 1 line read, 1 rewritten."},
        ListCase{"BlanksOnlyPast255", std::string(400, ' ') + "\r\n",
                 std::string(400, ' ') + "\r\n", "1", "  Finished: 1 line read, 0 rewritten."},
        ListCase{"BlanksThenOtherPast255", std::string(300, ' ') + "x -\r\n",
                 std::string(300, ' ') + "x -\r\n", "1", "  Finished: 1 line read, 0 rewritten."},
        ListCase{"LongLineWithAnLfAndNoEnd", "A.ZIP\r\n - \n" + std::string(300, 'x'),
                 "A.ZIP\r\n+\n" + std::string(300, 'x') + "\r\n", "2",
                 "  Finished: 2 lines read, 1 rewritten."}),
    [](const auto& info) { return info.param.name; });

// A list that is one line of 20 MB converts, with the rest of the line streamed through.
TEST_F(ConversionRunTest, ConvertsALineOfTwentyMegabytes) {
  const std::string text(20 * 1024 * 1024, 'd');
  // The line has no line end, so the output gains CR LF. Three bytes go from the front, while a
  // plus and two line end bytes come in: both files are 20971523 bytes long, so a size check alone
  // would prove nothing.
  WriteBytes(Path("FILES.BBS"), " - " + text);
  const ProgramResult result = Run({"FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .lineCount = "1",
                            .notice = "  Finished: 1 line read, 1 rewritten."}));
  // EXPECT_TRUE on a comparison, as EXPECT_EQ would print both 20 MB strings on a failure.
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BBS")), "+" + text + "\r\n"));
  EXPECT_TRUE(testing::SameBytes(ReadBytes(Path("FILES.BAK")), " - " + text));
}

// Both totals are chosen to overflow 16 bits: 70000 lines would wrap to 4464 in an unsigned
// counter, and 35000 rewritten lines exceed the signed limit of 32767.
TEST_F(ConversionRunTest, CountsPast65535Lines) {
  std::string list;
  std::string converted;
  for (int line = 1; line <= 70000; ++line) {
    // Odd lines are entries and even lines continuations, which gives exactly half of 70000, or
    // 35000, to rewrite.
    list += line % 2 == 0 ? " - continued\r\n" : "FILE.ZIP\r\n";
    converted += line % 2 == 0 ? "+continued\r\n" : "FILE.ZIP\r\n";
  }
  WriteBytes(Path("FILES.BBS"), list);
  const ProgramResult result = Run({"FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .lineCount = "70000",
                            .notice = "  Finished: 70000 lines read, 35000 rewritten."}));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), converted);
}

// One list that must be refused. The message is given without its leading blank: the test adds
// that for the screen and uses the bare text for the line below it.
struct RefusedListCase {
  std::string name;
  std::string list;
  std::string lineCount;
  std::string message;
};

class RefusedListTest : public ConversionRunTest,
                        public ::testing::WithParamInterface<RefusedListCase> {};

// Lists that would lose text in the conversion are left as they are, refused before their backup:
// the backup of an earlier run stays, and the screen shows none made.
TEST_P(RefusedListTest, IsLeftAsItIs) {
  WriteBytes(Path("FILES.BBS"), GetParam().list);
  // The old backup's text differs from the list, so a backup made before the refusal would show up
  // as changed bytes.
  WriteBytes(Path("FILES.BAK"), "the backup of last week");
  const ProgramResult result = Run({"FILES.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  // The list is named before the refusal, but neither a backup nor the processing step may appear,
  // which places the check of the content ahead of both.
  EXPECT_EQ(result.standardError, ExpectedScreen({.message = " " + GetParam().message,
                                                  .list = "FILES.BBS",
                                                  .backupShown = false,
                                                  .processing = false,
                                                  .below = GetParam().message}));
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), GetParam().list);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), "the backup of last week");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// Both messages begin with the name that the test above gives its list, so the two must change
// together.
const std::string kUnixLineEnds = "FILES.BBS has Unix line ends.. list not changed!";
const std::string kTextAfterTheEnd =
    "FILES.BBS has text after its end-of-file mark.. list not changed!";

// A list with LF line ends, long enough that its one line runs over more than one read.
std::string LongUnixList() {
  std::string list;
  // Each round adds 21 bytes, and the loop stops at the first size of at least 102400: 4877
  // rounds, 102417 bytes. The list thus ends on a whole LF line.
  while (list.size() < 100 * 1024) {
    list += "A.ZIP  first\n - more\n";
  }
  return list;
}

// Without a CR before the end-of-file mark, LFs are taken for Unix line ends; the CR LF behind the
// mark in "UnixLineEndsBeforeTheEnd" does not alter that. A list that has CR LF as well, like
// "StrayLfInACrLfList" above, is accepted. Repeated marks at the end are fine, but a single "x"
// behind them is text that would be lost. When adding cases, note that a hex escape takes in any
// hex digit that follows: "\x1Ax" works, "\x1Ab" would be one different character.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedListTest,
    ::testing::Values(
        RefusedListCase{"UnixLineEndsShort", "A.ZIP  first\n - more\n", "1", kUnixLineEnds},
        RefusedListCase{"UnixLineEndsLong", LongUnixList(), "1", kUnixLineEnds},
        RefusedListCase{"UnixLineEndsBeforeTheEnd", "A.ZIP\n - b\n\x1A\r\n", "1", kUnixLineEnds},
        RefusedListCase{"TextAfterTheEnd", "A.ZIP\r\n\x1A - lost\r\n", "1", kTextAfterTheEnd},
        RefusedListCase{"TextAfterEndsAfterTheEnd", "A.ZIP\r\n\x1A\x1A\x1Ax", "1",
                        kTextAfterTheEnd}),
    [](const auto& info) { return info.param.name; });

// A list whose backup would be itself, by its name or another spelling of it, is refused before
// anything is made, and told why; so is its check.
TEST_F(ConversionRunTest, AListNamedAsItsOwnBackupIsRefusedAndToldSo) {
  WriteBytes(Path("FILES.BAK"), " - x\r\n");
  // The directory must exist, or "area/../FILES.BAK" could not be resolved to the list on Unix.
  fs::create_directory(Path("area"));
  for (const std::string& name : {std::string("FILES.BAK"), std::string("area/../FILES.BAK")}) {
    for (const bool check : {false, true}) {
      SCOPED_TRACE(name + (check ? " checked" : ""));
      const std::string message = Shown(name) + " would be its own backup.. list not changed!";
      const ProgramResult result = check ? Run({"--check", name}) : Run({name});
      // A refused conversion ends with status 1, the same refusal under --check with 2. The text
      // is identical for both and names the list as it was spelled on the command line.
      EXPECT_EQ(result.status, check ? 2 : 1);
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_EQ(result.standardError,
                ExpectedScreen({.message = " " + message,
                                .below = Shown(name) + " would be its own backup.. "
                                                       "list not changed!"}));
      EXPECT_EQ(ReadBytes(Path("FILES.BAK")), " - x\r\n");
      EXPECT_EQ(Entries(), (std::vector<std::string>{"FILES.BAK", "area"}));
    }
  }
}

TEST_F(ConversionRunTest, ConvertsALowerCaseListInAnotherDirectory) {
  fs::create_directories(Path("bbs/area1"));
  WriteBytes(Path("bbs/area1/files.bbs"), "A.ZIP\r\n | b\r\n");
  const ProgramResult result = Run({"bbs/area1/files.bbs"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = Shown("bbs/area1/files.bbs"),
                            .lineCount = "2",
                            .notice = "  Finished: 2 lines read, 1 rewritten."}));
  EXPECT_EQ(ReadBytes(Path("bbs/area1/files.bbs")), "A.ZIP\r\n+b\r\n");
  // The backup keeps the directory and the lower case stem; only the extension is replaced, by an
  // upper case BAK.
  EXPECT_EQ(ReadBytes(Path("bbs/area1/files.BAK")), "A.ZIP\r\n | b\r\n");
  // The root holds nothing but the directory, so neither the backup nor a temporary file was left
  // where the program was started.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"bbs"}));
}

// The summary names a list as it was given too, once.
TEST_F(ConversionRunTest, TheSummaryNamesALowerCaseListAsItWasGiven) {
  fs::create_directories(Path("bbs/area1"));
  WriteBytes(Path("bbs/area1/files.bbs"), "A.ZIP\r\n | b\r\n");
  const ProgramResult result = Run({"bbs/area1/files.bbs", "bbs/area1/gone.bbs"});
  EXPECT_EQ(result.status, 1);
  // The two screens follow each other in the order of the arguments, then comes the summary. The
  // second screen has no line below it: with several lists, the reason for a refusal moves to the
  // summary and appears just once. One refused list is enough for status 1, though the other was
  // converted.
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = Shown("bbs/area1/files.bbs"),
                            .lineCount = "2",
                            .notice = "  Finished: 2 lines read, 1 rewritten."}) +
                ExpectedScreen({.message = " " + Shown("bbs/area1/gone.bbs") + " Dosen't Exist!"}) +
                "descfix: 1 converted, 0 left as they were, 1 refused.\n  " +
                Shown("bbs/area1/gone.bbs") + " Dosen't Exist! (" + testing::Reason(ENOENT) +
                ")\n");
  EXPECT_EQ(ReadBytes(Path("bbs/area1/files.bbs")), "A.ZIP\r\n+b\r\n");
  EXPECT_EQ(ReadBytes(Path("bbs/area1/files.BAK")), "A.ZIP\r\n | b\r\n");
  EXPECT_EQ(DirectoryEntries(Path("bbs/area1")),
            (std::vector<std::string>{"files.BAK", "files.bbs"}));
}

struct BackupCase {
  std::string list;
  std::string backup;
};

// The extension starts at the last dot of the file name: "A.B.C" gives "A.B.BAK", and a name
// without a dot gets .BAK added. A dot in a directory name does not count, so "BBS.2/FILES" keeps
// its directory.
TEST_F(ConversionRunTest, PutsTheBackupBesideTheList) {
  fs::create_directories(Path("BBS.2"));
  std::vector<BackupCase> cases = {{"FILES", "FILES.BAK"},
                                   {"LIST.B", "LIST.BAK"},
                                   {"A.B.C", "A.B.BAK"},
                                   {"BBS.2/FILES", "BBS.2/FILES.BAK"}};
  // Windows takes a name that ends in a dot for the name without it.
  if (!testing::RunsWindowsProgram()) {
    cases.push_back({"FILES.", "FILES.BAK"});
  }
  // The cases run one after another in the same directory, so the backup of "FILES." replaces the
  // one "FILES" left under the same name.
  for (const BackupCase& c : cases) {
    WriteBytes(Path(c.list), " - x\r\n");
    const ProgramResult result = Run({c.list});
    EXPECT_EQ(result.status, 0) << c.list;
    // The line feed is part of the search, so a longer backup name that merely starts the same way
    // does not match.
    EXPECT_NE(result.standardError.find(" --> " + c.backup + "\n"), std::string::npos) << c.list;
    EXPECT_EQ(ReadBytes(Path(c.backup)), " - x\r\n") << c.list;
    EXPECT_EQ(ReadBytes(Path(c.list)), "+x\r\n") << c.list;
  }
  EXPECT_FALSE(testing::Exists(Path("BAK")));
  // This name would result if the dot in "BBS.2" were taken for the start of the extension.
  EXPECT_FALSE(testing::Exists(Path("BBS.BAK")));
}

TEST_F(ConversionRunTest, ReplacesAnExistingBackup) {
  WriteBytes(Path("FILES.BBS"), " - new\r\n");
  // The old backup is far longer than the new one of 8 bytes, so writing over it without cutting
  // it off would leave a tail of 4992 old bytes.
  WriteBytes(Path("FILES.BAK"), std::string(5000, 'o'));
  ASSERT_EQ(Run({"FILES.BBS"}).status, 0);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), " - new\r\n");
}

// Naming the temporary file, by any name, does not keep the run from finding it left over.
TEST_F(ConversionRunTest, ALeftTemporaryFileNamedAsAListIsRefusedAsTheTemporaryFile) {
  WriteBytes(Path(kTemporary), " - x\r\n");
  // A hard link makes both names the same file. Comparing spellings would catch only the first of
  // them; "FILES.BBS" is recognized only if the files themselves are compared.
  fs::create_hard_link(Path(kTemporary), Path("FILES.BBS"));
  for (const std::string& name : {kTemporary, std::string("FILES.BBS")}) {
    const ProgramResult result = Run({name});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.standardError,
              ExpectedScreen({.message = " " + testing::Shown(name) + " is the temporary file!",
                              .below = name + " is the temporary file!"}))
        << name;
  }
  // One read is enough for both names, since they share their bytes. The listing after it shows
  // that no backup was made either.
  EXPECT_EQ(ReadBytes(Path(kTemporary)), " - x\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{kTemporary, "FILES.BBS"}));
}

// A link at the temporary file's name is what a run cut off may leave: it is removed, never
// followed, and the temporary file made anew.
TEST_F(ConversionRunTest, ALinkAtTheTemporaryNameIsRemovedNotFollowed) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kUnixLink);
  WriteBytes(Path("FILES.BBS"), " - x\r\n");
  WriteBytes(Path("precious"), "keep me");
  // The target is relative to the link's own directory, so the link leads to the file written
  // above. Opening the temporary file through it would overwrite "keep me".
  fs::create_symlink("precious", Path(kTemporary));
  const ProgramResult result = Run({"FILES.BBS"});
  EXPECT_EQ(result.status, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(ReadBytes(Path("precious")), "keep me");
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "+x\r\n");
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), " - x\r\n");
  // The temporary name is missing here, so the link itself was removed and the new temporary file
  // did not stay behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "precious"}));
}

}  // namespace
}  // namespace descfix
