// The check: a diff of what a conversion would change, which patch applies to the list, and
// nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
using testing::WriteBytes;

// A file's bytes with its modification time, which a check must leave as they are.
struct FileState {
  std::string bytes;
  std::int64_t modified;
  friend bool operator==(const FileState&, const FileState&) = default;
};

FileState StateOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return {ReadBytes(path),
          std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool HasCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class ListCheckTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return work_.Path(name); }
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }
  std::vector<std::string> Entries() const { return testing::DirectoryEntries(work_.Root()); }

  // What a conversion makes of the list's bytes, in a directory of its own: the Linux build's,
  // which the conversion's own tests hold both builds to.
  static std::string Converted(const std::string& list) {
    const testing::ScratchDirectory scratch;
    WriteBytes(scratch.Path("FILES.BBS"), list);
    testing::RunOptions options;
    options.linuxBuild = true;
    const ProgramResult result = testing::RunDescfix({"FILES.BBS"}, scratch.Root(), options);
    EXPECT_EQ(result.status, 0) << result.standardError;
    return ReadBytes(scratch.Path("FILES.BBS"));
  }

  // The list at `name` after GNU patch has applied the diff to it, from the list's directory.
  std::string Patched(const std::string& name, const std::string& diff) {
    WriteBytes(Path("diff"), diff);
    const std::string command =
        "cd '" + work_.Root() + "' && patch --quiet --batch -p0 <diff >patch.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(Path("patch.log"));
    return ReadBytes(Path(name));
  }

  testing::ScratchDirectory work_;
};

const std::string kList =
    "PKZ204G.EXE  PkZip\r\n"
    "   - compression\r\n"
    "   | from PKWARE\r\n"
    "A1.ZIP\r\nA2.ZIP\r\nA3.ZIP\r\nA4.ZIP\r\nA5.ZIP\r\nA6.ZIP\r\nA7.ZIP\r\nA8.ZIP\r\n"
    " - far below\r\n"
    "LAST.ZIP";

TEST_F(ListCheckTest, ShowsTheChangesAsAPatchAndWritesNothing) {
  WriteBytes(Path("FILES.BBS"), kList);
  const FileState before = StateOf(Path("FILES.BBS"));
  const ProgramResult result = Run({"--check", "FILES.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput,
            "--- FILES.BBS\t\n"
            "+++ FILES.BBS\t\n"
            "@@ -1,6 +1,6 @@\n"
            " PKZ204G.EXE  PkZip\r\n"
            "-   - compression\r\n"
            "-   | from PKWARE\r\n"
            "++compression\r\n"
            "++from PKWARE\r\n"
            " A1.ZIP\r\n"
            " A2.ZIP\r\n"
            " A3.ZIP\r\n"
            "@@ -9,5 +9,5 @@\n"
            " A6.ZIP\r\n"
            " A7.ZIP\r\n"
            " A8.ZIP\r\n"
            "- - far below\r\n"
            "-LAST.ZIP\n"
            "\\ No newline at end of file\n"
            "++far below\r\n"
            "+LAST.ZIP\r\n");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .backupShown = false,
                            .lineCount = "13",
                            .notice = "  Checked: 13 lines read, 3 would be rewritten."}));
  EXPECT_EQ(StateOf(Path("FILES.BBS")), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"FILES.BBS"});
}

struct PatchCase {
  std::string name;
  std::string list;
};

class PatchedListTest : public ListCheckTest, public ::testing::WithParamInterface<PatchCase> {};

// Whatever the shape of the list's lines and line ends, patch makes the list, byte for byte,
// what a conversion writes; and a check says 1 exactly when the conversion changes a byte.
TEST_P(PatchedListTest, BecomesTheConvertedListUnderPatch) {
  if (!HasCommand("patch")) {
    GTEST_SKIP() << "patch (package patch) is not installed: the diff is not applied";
  }
  const std::string name = "MY FILES.BBS";
  const std::string converted = Converted(GetParam().list);
  WriteBytes(Path(name), GetParam().list);
  const ProgramResult result = Run({"--check", name});
  if (converted == GetParam().list) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    return;
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadBytes(Path(name)), GetParam().list);
  EXPECT_EQ(Patched(name, result.standardOutput), converted);
}

std::string Repeated(const std::string& line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += line + std::to_string(i) + "\r\n";
  }
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PatchedListTest,
    ::testing::Values(
        PatchCase{"CrLf", kList + "\r\n"}, PatchCase{"NothingToChange", "A.ZIP\r\n+more\r\n"},
        PatchCase{"Empty", ""}, PatchCase{"LoneCrBeforeAChange", "A.ZIP\r - a\r\nB.ZIP\r\n"},
        PatchCase{"LoneCrAfterAChange", "A.ZIP\r\n - a\rB.ZIP\r\nC.ZIP\r\n"},
        PatchCase{"LoneCrAlone", "A.ZIP\r\nB.ZIP\rC.ZIP\r\nD.ZIP\r\nE.ZIP\r\n"},
        PatchCase{"LoneLfInALine", "A.ZIP\r\n - a\nb\r\nC\nD\r\n1\r\n2\r\n3\r\n4\r\n - e\r\n"},
        PatchCase{"LoneLfsInContext", " - a\r\n1\n2\n3\n4\n5\n6\n7\n8\n9\r\n - b\r\nX\nY\r\n"},
        PatchCase{"LfAfterALoneCr", "A.ZIP\r\n\n - a\r\n"},
        PatchCase{"EndMarkAfterTheLastLine", "A.ZIP\r\n+b\r\n\x1A"},
        PatchCase{"EndMarksAfterAChange", "A.ZIP\r\n - b\r\n\x1A\x1A\x1A"},
        PatchCase{"EndMarkAlone", "\x1A"},
        PatchCase{"EndMarkAfterAnUnendedLine", "A.ZIP\r\n - b\x1A"},
        // As many bytes as the converted list, and no line rewritten: only its line ends and its
        // end marks change.
        PatchCase{"LoneCrThenAnEndMark", "A.ZIP\r\nB.ZIP\r\x1A"},
        PatchCase{"LoneCrAndAnUnendedLineThenEndMarks", "A.ZIP\rB.ZIP\x1A\x1A\x1A"},
        PatchCase{"NoLastLineEnd", "A.ZIP\r\nB.ZIP"},
        PatchCase{"LastLineEndedByCr", "A.ZIP\r\nB.ZIP\r"},
        PatchCase{"LastLineALoneLf", "A.ZIP\r\n\n"},
        PatchCase{"LongLines", "A.ZIP " + std::string(600, 'x') + "\r\n" + std::string(300, ' ') +
                                   "- long\r\n - " + std::string(400, 'y') + "\rB.ZIP\r\n"},
        PatchCase{"ALongRunOfChanges", "A.ZIP\r\n" + Repeated(" - line ", 200) + "B.ZIP\r\n"},
        // Longer than the check's buffer: the hunk is read from the file once more.
        PatchCase{"ARunOfChangesOfMegabytes",
                  "A.ZIP\r\n" + Repeated(" - " + std::string(100, 'z'), 30000) + "B.ZIP\r\n"},
        PatchCase{"ALineOfMegabytes",
                  "A.ZIP\r\n - " + std::string(3 * 1024 * 1024, 'w') + "\r\nB.ZIP\r\n"},
        // The end mark and the lone LFs are found in buffers read after the first.
        PatchCase{"AnEndMarkAfterMegabytesOfChanges",
                  "A.ZIP\r\n" + Repeated(" - " + std::string(100, 'z'), 30000) + "\x1A\x1A"},
        PatchCase{"LoneLfsAndCrsOverMegabytes",
                  "A.ZIP\r\n" + Repeated(" - lf\n", 200000) + Repeated("B.ZIP\r - cr", 100000)}),
    [](const auto& info) { return info.param.name; });

// Reasons that a name cannot be a list's name for descfix.exe.
constexpr const char* kControlCharacterName =
    "names with control characters cannot exist on Windows";
constexpr const char* kReservedCharacterName =
    "Windows names cannot hold a double quote, and a backslash separates directories there";
constexpr const char* kTrailingBlankName = "Windows drops the blanks at the end of a name";

struct QuotedNameCase {
  std::string caseName;
  std::string name;
  // Why descfix.exe cannot be given the name; empty when it can.
  std::string notOnWindows;
  friend std::ostream& operator<<(std::ostream& out, const QuotedNameCase& c) {
    return out << c.caseName;
  }
};

// The files that patch would take from a header with the name unquoted: the name up to its LF,
// its tab or its closing quote, and the name without its blanks. They hold the same list, so that
// patch would apply the diff to them.
const std::vector<std::string> kDecoys = {"A", "A.BBS"};

class QuotedNameTest : public ListCheckTest, public ::testing::WithParamInterface<QuotedNameCase> {
 protected:
  void SetUp() override {
    if (!GetParam().notOnWindows.empty()) {
      SKIP_FOR_WINDOWS_PROGRAM(GetParam().notOnWindows);
    }
  }

  // The name as GNU diff writes it in the header of a diff against it, without the tab after it.
  std::string AsDiffWritesIt(const std::string& name) {
    WriteBytes(Path("other"), "");
    // Through the environment, so that no byte of the name has to be quoted for the shell.
    EXPECT_EQ(setenv("DESCFIX_LIST_NAME", name.c_str(), 1), 0);
    const std::string command =
        "cd '" + work_.Root() + "' && diff -u other \"$DESCFIX_LIST_NAME\" >diff.out";
    EXPECT_NE(std::system(command.c_str()), -1);
    unsetenv("DESCFIX_LIST_NAME");
    const std::string diff = ReadBytes(Path("diff.out"));
    const std::string side = "\n+++ ";
    const std::size_t begin = diff.find(side);
    if (begin == std::string::npos) {
      ADD_FAILURE() << "no new side in diff's output: " << diff;
      return "";
    }
    const std::size_t nameBegin = begin + side.size();
    return diff.substr(nameBegin, diff.find('\t', nameBegin) - nameBegin);
  }
};

// The list with the name, and no other file, becomes what a conversion writes under patch: the
// name reaches patch as it was typed.
TEST_P(QuotedNameTest, PatchesOnlyTheNamedList) {
  if (!HasCommand("patch")) {
    GTEST_SKIP() << "patch (package patch) is not installed: the diff is not applied";
  }
  const std::string& name = GetParam().name;
  WriteBytes(Path(name), kList);
  for (const std::string& decoy : kDecoys) {
    WriteBytes(Path(decoy), kList);
  }
  const ProgramResult result = Run({"--check", name});
  ASSERT_EQ(result.status, 1) << result.standardError;
  EXPECT_EQ(Patched(name, result.standardOutput), Converted(kList));
  for (const std::string& decoy : kDecoys) {
    EXPECT_EQ(ReadBytes(Path(decoy)), kList) << decoy;
  }
  std::vector<std::string> expected = kDecoys;
  expected.insert(expected.end(), {name, "diff", "patch.log"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
}

// Both sides are headed by the name written as GNU diff writes it.
TEST_P(QuotedNameTest, HeadsBothSidesWithTheNameAsDiffQuotesIt) {
  if (!HasCommand("diff")) {
    GTEST_SKIP() << "diff (package diffutils) is not installed";
  }
  const std::string& name = GetParam().name;
  WriteBytes(Path(name), " - a\r\n");
  const ProgramResult result = Run({"--check", name});
  ASSERT_EQ(result.status, 1) << result.standardError;
  const std::string quoted = AsDiffWritesIt(name);
  EXPECT_NE(quoted, name);
  EXPECT_EQ(result.standardOutput.substr(0, result.standardOutput.find("@@")),
            "--- " + quoted + "\t\n+++ " + quoted + "\t\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedNameTest,
    ::testing::Values(QuotedNameCase{"LineFeed", "A\nB.BBS", kControlCharacterName},
                      QuotedNameCase{"Tab", "A\tB.BBS", kControlCharacterName},
                      QuotedNameCase{"OtherControlBytes", "A\a\b\f\r\v\x1B\x01.BBS",
                                     kControlCharacterName},
                      QuotedNameCase{"DoubleQuotes", "\"A\"B.BBS", kReservedCharacterName},
                      // A backslash before an n: read as an escape, it would be another name.
                      QuotedNameCase{"Backslash", "A\\nB.BBS", kReservedCharacterName},
                      QuotedNameCase{"LeadingBlank", " A.BBS", ""},
                      QuotedNameCase{"TrailingBlank", "A.BBS ", kTrailingBlankName}),
    [](const auto& info) { return info.param.caseName; });

// The header's exact bytes: quoted only where a byte needs it. A DEL needs it, though diff writes
// one as it is; a byte above 7Fh goes in octal in a quoted name, as diff writes it, and as it is
// in a name that needs no quotes.
TEST_F(ListCheckTest, QuotesANameOnlyWhereAByteNeedsIt) {
  SKIP_FOR_WINDOWS_PROGRAM(kControlCharacterName);
  struct Header {
    std::string name;
    std::string written;
  };
  for (const Header& header :
       {Header{"A\nB.BBS", "\"A\\nB.BBS\""}, Header{"A\tB.BBS", "\"A\\tB.BBS\""},
        Header{"A\x7F \xC3\x89.BBS", "\"A\\177 \\303\\211.BBS\""},
        Header{"MY \xC3\x89.BBS", "MY \xC3\x89.BBS"}}) {
    SCOPED_TRACE(header.written);
    WriteBytes(Path(header.name), " - a\r\n");
    const ProgramResult result = Run({"--check", header.name});
    EXPECT_EQ(result.status, 1) << result.standardError;
    EXPECT_EQ(result.standardOutput, "--- " + header.written + "\t\n+++ " + header.written +
                                         "\t\n@@ -1 +1 @@\n- - a\r\n++a\r\n");
  }
}

// Where the changes fall decides how hunks begin, end and join: on a list of CR LF lines that
// are all different, the hunks are those of diff -u, byte for byte.
TEST_F(ListCheckTest, CutsItsHunksAsDiffDoes) {
  if (!HasCommand("diff")) {
    GTEST_SKIP() << "diff (package diffutils) is not installed";
  }
  // A letter a line: c a continuation line, x an entry.
  for (const std::string& shape :
       {std::string("c"), std::string("xc"), std::string("xxxxc"), std::string("cx"),
        std::string("cxxxxxxc"), std::string("cxxxxxxxc"), std::string("xxxxcccxxxxxxxxxxxcxx"),
        std::string("xcxcxcxcxxxxxxxxxxxxxxxxc"), "x" + std::string(70, 'c') + "xxxxxxxxx"}) {
    SCOPED_TRACE(shape);
    std::string list;
    for (std::size_t line = 0; line < shape.size(); ++line) {
      const std::string number = std::to_string(line + 1);
      list += shape[line] == 'c' ? "  - text " + number + "\r\n" : "FILE" + number + ".ZIP\r\n";
    }
    WriteBytes(Path("FILES.BBS"), list);
    WriteBytes(Path("converted"), Converted(list));
    const ProgramResult result = Run({"--check", "FILES.BBS"});
    EXPECT_EQ(result.status, 1) << result.standardError;
    const std::string command =
        "cd '" + work_.Root() + "' && diff -u FILES.BBS converted | tail -n +3 >hunks";
    ASSERT_NE(std::system(command.c_str()), -1);
    EXPECT_EQ(result.standardOutput,
              "--- FILES.BBS\t\n+++ FILES.BBS\t\n" + ReadBytes(Path("hunks")));
  }
}

// --- A refusal foreseen ------------------------------------------------------------------------

struct ForeseenCase {
  std::string name;
  // Makes what a conversion of FILES.BBS would refuse, in the directory or at one call.
  std::function<void(const std::string& directory, testing::FaultyFileSystem&)> arrange;
  std::string message;
  // The system's reason the summary gives beside the message, where a failed call caused it.
  std::string reason = "";
  friend std::ostream& operator<<(std::ostream& out, const ForeseenCase& c) {
    return out << c.name;
  }
};

class ForeseenRefusalTest : public ListCheckTest,
                            public ::testing::WithParamInterface<ForeseenCase> {};

// What a conversion would refuse before it writes anything, the check refuses alike: the same
// message on its screen and in the summary, no diff, status 2, and nothing touched.
TEST_P(ForeseenRefusalTest, RefusesTheListAsAConversionWould) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  WriteBytes(Path("OTHER.BBS"), " - b\r\n");
  testing::FaultyFileSystem files;
  GetParam().arrange(work_.Root(), files);
  const std::vector<std::string> before = Entries();
  const ProgramResult result =
      testing::RunInProcess({"--check", "FILES.BBS", "OTHER.BBS"}, work_.Root(), files);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput.find("FILES.BBS"), std::string::npos) << result.standardOutput;
  const std::string screen = ExpectedScreen({.message = " " + GetParam().message});
  EXPECT_EQ(result.standardError.rfind(screen, 0), 0u) << result.standardError;
  // The summary names the list once: a message that names it is given whole.
  const std::string& message = GetParam().message;
  const std::string summary =
      "\n  " + (message.rfind("FILES.BBS ", 0) == 0 ? message : "FILES.BBS: " + message) +
      (GetParam().reason.empty() ? "" : " (" + GetParam().reason + ")") + "\n";
  EXPECT_NE(result.standardError.find(summary), std::string::npos) << result.standardError;
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ForeseenRefusalTest,
    ::testing::Values(
        ForeseenCase{"ReadOnly",
                     [](const std::string& directory, testing::FaultyFileSystem&) {
                       fs::permissions(directory + "/FILES.BBS", fs::perms::owner_read);
                     },
                     "FILES.BBS is read-only.. list not changed!"},
        ForeseenCase{"BackupNameIsADirectory",
                     [](const std::string& directory, testing::FaultyFileSystem&) {
                       fs::create_directory(directory + "/FILES.BAK");
                     },
                     "Error Making Backup!"},
        ForeseenCase{"BackupNameIsALink",
                     [](const std::string& directory, testing::FaultyFileSystem&) {
                       fs::create_symlink("OTHER.BBS", directory + "/FILES.BAK");
                     },
                     "Error Making Backup!"},
        ForeseenCase{"BackupNameIsReadOnly",
                     [](const std::string& directory, testing::FaultyFileSystem&) {
                       WriteBytes(directory + "/FILES.BAK", "old");
                       fs::permissions(directory + "/FILES.BAK", fs::perms::owner_read);
                     },
                     "Error Making Backup!"},
        // The current directory is asked first, for the temporary file, then, once the list is
        // open, as the backup's.
        ForeseenCase{"NoRoomForTheBackupsCopy",
                     [](const std::string&, testing::FaultyFileSystem& files) {
                       files.FailAt({.call = testing::Call::kMayCreateIn,
                                     .path = ".",
                                     .after = {{testing::Call::kOpen, "FILES.BBS"}}},
                                    EACCES);
                     },
                     "Error Making Backup!", std::strerror(EACCES)},
        ForeseenCase{"JournalOfAnUnfinishedRun",
                     [](const std::string& directory, testing::FaultyFileSystem&) {
                       WriteBytes(directory + "/FILES.BBS.descfix-unfinished", "");
                     },
                     "FILES.BBS is left by an unfinished run, which a conversion finishes "
                     "first!"}),
    [](const auto& info) { return info.param.name; });

// A directory at the temporary file's name, or a current directory that cannot take the file,
// would refuse the whole run: the check refuses every list with its message. A leftover file
// there refuses nothing: a conversion makes it anew.
TEST_F(ListCheckTest, RefusesEveryListWhereTheRunCouldNotStart) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  const std::string noRoom = " DESCFIX.$$$ cannot be made in the current directory!";
  for (const bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "no room");
    testing::FaultyFileSystem files;
    if (directory) {
      fs::create_directory(Path("DESCFIX.$$$"));
    } else {
      fs::remove(Path("DESCFIX.$$$"));
      files.FailAt({testing::Call::kMayCreateIn, "."}, EACCES);
    }
    const ProgramResult result =
        testing::RunInProcess({"--check", "FILES.BBS"}, work_.Root(), files);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardOutput, "");
    // Below the screen, the list's line: the message is the run's, after the list's name.
    const std::string below =
        "FILES.BBS:" + noRoom + (directory ? "" : " (" + std::string(std::strerror(EACCES)) + ")");
    EXPECT_EQ(result.standardError, ExpectedScreen({.message = noRoom, .below = below}));
    EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
  }
}

TEST_F(ListCheckTest, ALeftTemporaryFileRefusesNothing) {
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  WriteBytes(Path("DESCFIX.$$$"), "half");
  const ProgramResult result = Run({"--check", "FILES.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput,
            "--- FILES.BBS\t\n+++ FILES.BBS\t\n@@ -1 +1 @@\n- - a\r\n++a\r\n");
  EXPECT_EQ(ReadBytes(Path("DESCFIX.$$$")), "half");
}

TEST_F(ListCheckTest, SaysNothingOfAConvertedList) {
  WriteBytes(Path("FILES.BBS"), "A.ZIP\r\n+b\r\n");
  const FileState before = StateOf(Path("FILES.BBS"));
  const ProgramResult result = Run({"--check", "FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .backupShown = false,
                            .lineCount = "2",
                            .notice = "  Checked: 2 lines read, 0 would be rewritten."}));
  EXPECT_EQ(StateOf(Path("FILES.BBS")), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"FILES.BBS"});
}

// Every list is checked, those that cannot be as well as those after them; the check then ends
// with 2 and says which could not be.
TEST_F(ListCheckTest, LeavesTheRestCheckedWhenAListCannotBeAndEndsWith2) {
  WriteBytes(Path("UNIX.BBS"), "A.ZIP\n - a\n");
  WriteBytes(Path("GOOD.BBS"), " - a\r\n");
  const FileState before = StateOf(Path("UNIX.BBS"));
  const ProgramResult result = Run({"--check", "UNIX.BBS", "MISSING.BBS", "GOOD.BBS"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.standardOutput, "--- GOOD.BBS\t\n+++ GOOD.BBS\t\n@@ -1 +1 @@\n- - a\r\n++a\r\n");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "UNIX.BBS",
                            .backupShown = false,
                            .lineCount = "1",
                            .notice = " UNIX.BBS has Unix line ends.. list not changed!"}) +
                ExpectedScreen({.message = " MISSING.BBS Dosen't Exist!"}) +
                ExpectedScreen({.list = "GOOD.BBS",
                                .backupShown = false,
                                .lineCount = "1",
                                .notice = "  Checked: 1 line read, 1 would be rewritten."}) +
                "descfix: 1 would change, 0 would not, 2 could not be checked.\n"
                "  UNIX.BBS has Unix line ends.. list not changed!\n"
                "  MISSING.BBS Dosen't Exist! (" +
                testing::Reason(ENOENT) + ")\n");
  EXPECT_EQ(StateOf(Path("UNIX.BBS")), before);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"GOOD.BBS", "UNIX.BBS"}));
}

// A diff that could not all be written is no check: whoever reads it is told so.
TEST_F(ListCheckTest, EndsWith2AndSaysWhyWhenItsDiffCannotBeWritten) {
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  testing::RunOptions options;
  options.standardOutput = testing::RunOptions::StandardOutput::kFull;
  const ProgramResult result =
      testing::RunDescfix({"--check", "FILES.BBS", "FILES.BBS"}, work_.Root(), options);
  EXPECT_EQ(result.status, 2);
  const std::string said = "descfix: standard output: ";
  ASSERT_NE(result.standardError.rfind(said), std::string::npos) << result.standardError;
  // On Linux a device is read as it comes: no screen is drawn. wine shows /dev/full to
  // descfix.exe as a file of its own, and the reason in Windows' words.
  if (!testing::RunsWindowsProgram()) {
    EXPECT_EQ(result.standardError, said + std::strerror(ENOSPC) + "\n");
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
}

// A reader that quits early (less, head) ends the check with no word, as diff ends, and status 2:
// the check did not finish. Neither the lists after it nor the summary are told.
TEST_F(ListCheckTest, EndsWith2AndSaysNothingWhenTheReaderOfItsDiffQuits) {
  SKIP_FOR_WINDOWS_PROGRAM("the shell's pipe to head is Linux's");
  std::string large;
  for (int line = 0; line < 20000; ++line) {
    large += "FILE" + std::to_string(line) + ".ZIP\r\n - its description\r\n";
  }
  WriteBytes(Path("LARGE.BBS"), large);
  for (const bool beforeItsStart : {true, false}) {
    SCOPED_TRACE(beforeItsStart ? "gone before the first write" : "quits after 100 bytes");
    testing::RunOptions options;
    if (beforeItsStart) {
      options.standardOutput = testing::RunOptions::StandardOutput::kPipeWithoutReader;
    } else {
      options.launcher = {"bash", "-c",
                          "\"$0\" \"$@\" | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}"};
    }
    const ProgramResult result =
        testing::RunDescfix({"--check", "LARGE.BBS", "MISSING.BBS"}, work_.Root(), options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ReadBytes(Path("LARGE.BBS")), large);
    EXPECT_EQ(Entries(), std::vector<std::string>{"LARGE.BBS"});
  }
}

// Where the diff is kept, in a file or thrown away, the screen is the check's; where it is read
// as it comes, through a pipe as on a terminal, no screen is drawn over it: a list that cannot be
// checked gets its line, and the summary follows the diff.
TEST_F(ListCheckTest, DrawsItsScreenOnlyWhereTheDiffIsKept) {
  WriteBytes(Path("FILES.BBS"), " - a\r\n");
  const std::string diff = "--- FILES.BBS\t\n+++ FILES.BBS\t\n@@ -1 +1 @@\n- - a\r\n++a\r\n";
  const std::string screens =
      ExpectedScreen({.list = testing::Shown("FILES.BBS"),
                      .backupShown = false,
                      .lineCount = "1",
                      .notice = "  Checked: 1 line read, 1 would be rewritten."}) +
      ExpectedScreen({.message = " " + testing::Shown("MISSING.BBS") + " Dosen't Exist!"}) +
      "descfix: 1 would change, 0 would not, 1 could not be checked.\n  " +
      testing::Shown("MISSING.BBS") + " Dosen't Exist! (" + testing::Reason(ENOENT) + ")\n";
  const ProgramResult toAFile = Run({"--check", "FILES.BBS", "MISSING.BBS"});
  EXPECT_EQ(toAFile.status, 2);
  EXPECT_EQ(toAFile.standardOutput, diff);
  EXPECT_EQ(toAFile.standardError, screens);
  SKIP_FOR_WINDOWS_PROGRAM("the shell's pipe and /dev/null are Linux's");
  struct Where {
    std::string shell;
    std::string standardOutput;
    std::string standardError;
  };
  for (const Where& where :
       {Where{"\"$0\" \"$@\" >/dev/null", "", screens},
        Where{"\"$0\" \"$@\" | cat; exit ${PIPESTATUS[0]}", diff,
              "MISSING.BBS Dosen't Exist! (" + testing::Reason(ENOENT) +
                  ")\ndescfix: 1 would change, 0 would not, 1 could not be checked.\n"}}) {
    SCOPED_TRACE(where.shell);
    testing::RunOptions options;
    options.launcher = {"bash", "-c", where.shell};
    const ProgramResult result =
        testing::RunDescfix({"--check", "FILES.BBS", "MISSING.BBS"}, work_.Root(), options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardOutput, where.standardOutput);
    EXPECT_EQ(result.standardError, where.standardError);
  }
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), " - a\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"FILES.BBS"});
}

}  // namespace
}  // namespace descfix
