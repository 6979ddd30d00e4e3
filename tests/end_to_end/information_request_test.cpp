/*
 * Runs descfix on command lines that ask for help or the version, hold wrong options, or give
 * options in shortened or combined forms, and compares the exit status, both output streams and
 * the files left behind. Where a test needs a list, it writes the single line " - x" into a
 * scratch directory and passes the file's name relative to that directory. A conversion turns that
 * line into "+x" and keeps the old bytes in a .BAK file, so the list and the directory's entries
 * show whether one took place. The usage text is shared: help must begin with it, and a refused
 * option must end with it.
 */
#include "program/information_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

// The usage, which names every option: in getopt's form, or in Windows' for descfix.exe.
const std::string kUsage =
    testing::RunsWindowsProgram()
        ? "Usage: DESCFIX [/CHECK] [/Q | /V] [/K] [/FILES:file] list...\n"
          "       DESCFIX /? | /VERSION\n"
        : "Usage: descfix [--check] [-q | -v] [-k] [--files-from=FILE | --files0-from=FILE]\n"
          "               [--] <filename>...\n"
          "       descfix -h | --help | --version\n";

// GoogleTest builds a new fixture for each test, so files left by one test cannot reach the next.
// Within one test the directory is shared by its runs, and a loop that converts lists has to reset
// it itself.
class InformationRequestTest : public ::testing::Test {
 protected:
  testing::ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }

  testing::ScratchDirectory work_;
};

TEST_F(InformationRequestTest, HelpShowsTheUsageAndTouchesNothing) {
  SKIP_FOR_WINDOWS_PROGRAM("descfix.exe gives its help in Windows' form, each switch a line");
  // This line is one a conversion would rewrite, so unchanged bytes at the end prove that the help
  // request kept the list from being processed.
  testing::WriteBytes(work_.Path("FILES.BBS"), " - x\r\n");
  const testing::ProgramResult help = Run({"--help", "FILES.BBS"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with". The added newline demands an empty line between the usage and what follows.
  EXPECT_EQ(help.standardOutput.rfind(kUsage + "\n", 0), 0u);
  // The leading newline and blanks tie each option to the start of its own line; without them the
  // usage, which also names --check, could satisfy the search.
  EXPECT_NE(help.standardOutput.find("\n      --check    change nothing"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -h, --help     show this help and exit\n"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n      --version  show the version, the copyright and the "
                                     "license, and exit\n"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -q, --quiet    no screen and no alert"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -v, --verbose  no screen and no alert"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -k, --keep-date\n"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n      --files-from=FILE\n"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n      --files0-from=FILE\n"), std::string::npos);
  // Every exit status the program ends with.
  for (const char* status : {"Exit status: 0 ", " 1 a list", "2 to 162 ", " 203 out of",
                             " 255 interrupted", " 2 a list"}) {
    EXPECT_NE(help.standardOutput.find(status), std::string::npos) << status;
  }
  EXPECT_EQ(help.standardError, "");
  // The short form and a help request placed after another option must give the very same text.
  // With --check, a program that went on to the list would print a diff instead.
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"-h"}, {"--check", "--help", "FILES.BBS"}}) {
    EXPECT_EQ(Run(asked).standardOutput, help.standardOutput);
  }
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(testing::ReadBytes(work_.Path("FILES.BBS")), " - x\r\n");
}

// As GNU programs answer: the version first, for the scripts that read that line alone, then the
// copyright of LICENSE and the license's terms in short.
TEST_F(InformationRequestTest, VersionShowsTheProjectVersionCopyrightAndLicense) {
  const testing::ProgramResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // DESCFIX_VERSION is joined to its neighbours as adjacent string literals, so it has to be
  // defined as a quoted string. The comparison is for equality: a line added to the version text
  // must be added here too.
  EXPECT_EQ(testing::OwnTextOnStandardOutput(version),
            "descfix " DESCFIX_VERSION
            "\n"
            "Copyright (C) 2026 the descfix authors\n"
            "License MIT: <https://opensource.org/licenses/MIT>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.standardError, "");
  EXPECT_TRUE(testing::DirectoryEntries(work_.Root()).empty());
  const std::string license = testing::ReadBytes(DESCFIX_LICENSE);
  EXPECT_EQ(license.rfind("MIT License\n", 0), 0u);
  EXPECT_NE(license.find("\nCopyright 2026 the descfix authors\n"), std::string::npos);
}

TEST_F(InformationRequestTest, AListNamedLikeAnOptionIsReachedThroughItsPath) {
  // The file is really called --help. The "./" keeps the argument from starting with a dash, so it
  // is taken as a list.
  testing::WriteBytes(work_.Path("--help"), " - x\r\n");
  const testing::ProgramResult result = Run({"./--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(testing::ReadBytes(work_.Path("--help")), "+x\r\n");
  // The name has no extension to replace, so .BAK is appended; X.BBS, by contrast, is backed up as
  // X.BAK.
  EXPECT_EQ(testing::ReadBytes(work_.Path("--help.BAK")), " - x\r\n");
}

// Each wrong option is named in getopt_long's words, with the usage, and nothing is touched.
TEST_F(InformationRequestTest, AWrongOptionIsNamedAsGetoptNamesItAndTouchesNothing) {
  testing::WriteBytes(work_.Path("FILES.BBS"), " - x\r\n");
  // In "-qz" the q is valid, so only z is named. An empty value after "--files0-from=" counts as a
  // missing one, just like "--files-from" with nothing after it. "--fi" and "--ver" each begin two
  // long options, and both candidates are listed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--HELP", "FILES.BBS"}, "unrecognized option '--HELP'"},
      {{"FILES.BBS", "--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"-x", "FILES.BBS"}, "invalid option -- 'x'"},
      {{"-qz", "FILES.BBS"}, "invalid option -- 'z'"},
      {{"--check=yes", "FILES.BBS"}, "option '--check' doesn't allow an argument"},
      {{"FILES.BBS", "--files-from"}, "option '--files-from' requires an argument"},
      {{"--files0-from=", "FILES.BBS"}, "option '--files0-from' requires an argument"},
      {{"--fi=A", "FILES.BBS"},
       "option '--fi' is ambiguous; possibilities: '--files-from' '--files0-from'"},
      {{"--ver", "FILES.BBS"},
       "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--keep-date=no", "FILES.BBS"}, "option '--keep-date' doesn't allow an argument"},
  };
  // The cases share one directory without a reset because none may change it; the checks after the
  // loop cover them all together.
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    const testing::ProgramResult result = Run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "descfix: " + message + "\n" + kUsage);
  }
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(testing::ReadBytes(work_.Path("FILES.BBS")), " - x\r\n");
}

// The forms getopt_long takes: a long option by a beginning no other shares, a file of names in
// the next argument or after "=", letters given together.
TEST_F(InformationRequestTest, TakesTheOptionsInEveryFormGetoptTakes) {
  // The last field holds the bytes expected in X.BBS after the run, which also decides whether a
  // backup must exist.
  struct FormCase {
    std::vector<std::string> arguments;
    int status;
    std::string standardOutput;
    std::string standardError;
    std::string after;
  };
  // The first character of each changed line is the diff's own mark: "- - x" removes " - x", and
  // "++x" adds "+x".
  const std::string diff = "--- X.BBS\t\n+++ X.BBS\t\n@@ -1 +1 @@\n- - x\r\n++x\r\n";
  // "--files-f" is enough because --files0-from differs at the next character, and "--vers" parts
  // from --verbose at its last letter. The --check cases end with 1 and leave the list as it was.
  const std::vector<FormCase> cases = {
      {{"--files-from", "AREAS.TXT", "-q"}, 0, "", "", "+x\r\n"},
      {{"--files-from=AREAS.TXT", "-q"}, 0, "", "", "+x\r\n"},
      {{"-q", "--files-f", "AREAS.TXT"}, 0, "", "", "+x\r\n"},
      {{"--files0-from", "NAMES.TXT", "--qu"}, 0, "", "", "+x\r\n"},
      {{"--che", "X.BBS", "-q"}, 1, diff, "", " - x\r\n"},
      {{"--c", "-vq", "X.BBS"}, 1, diff, "", " - x\r\n"},
      {{"--he", "X.BBS"}, 0, "", "", " - x\r\n"},
      {{"--vers"}, 0, "descfix " DESCFIX_VERSION "\n", "", " - x\r\n"},
  };
  for (const FormCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) {
      shown += "[" + argument + "]";
    }
    SCOPED_TRACE(shown);
    // An earlier case may have converted X.BBS and left X.BAK. Without a new directory, the next
    // case would find nothing to convert and a backup it did not make.
    std::filesystem::remove_all(work_.Root());
    std::filesystem::create_directory(work_.Root());
    testing::WriteBytes(work_.Path("X.BBS"), " - x\r\n");
    testing::WriteBytes(work_.Path("AREAS.TXT"), "X.BBS\n");
    // The explicit length of 6 keeps the closing NUL, which ends the name in this file; built from
    // the literal alone, the string would stop after "X.BBS".
    testing::WriteBytes(work_.Path("NAMES.TXT"), std::string("X.BBS\0", 6));
    const testing::ProgramResult result = Run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    // Help and version print more than the table holds, so only their beginnings are compared. The
    // empty output listed for "--he" is not used; the usage stands in for it.
    if (c.arguments.front() == "--he") {
      EXPECT_EQ(testing::OwnTextOnStandardOutput(result).rfind(kUsage, 0), 0u);
    } else if (c.arguments.front() == "--vers") {
      EXPECT_EQ(testing::OwnTextOnStandardOutput(result).rfind(c.standardOutput, 0), 0u);
    } else {
      EXPECT_EQ(result.standardOutput, c.standardOutput);
    }
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(testing::ReadBytes(work_.Path("X.BBS")), c.after);
    // A backup is expected exactly when the list is converted, so checks, help and version must
    // leave no X.BAK.
    const bool converted = c.after == "+x\r\n";
    EXPECT_EQ(testing::Exists(work_.Path("X.BAK")), converted);
    if (converted) {
      EXPECT_EQ(testing::ReadBytes(work_.Path("X.BAK")), " - x\r\n");
    }
  }
}

// As GNU getopt reads it: the list is checked, not converted, and no backup is made.
TEST_F(InformationRequestTest, AnOptionAfterTheListIsAnOption) {
  testing::WriteBytes(work_.Path("X.BBS"), " - x\r\n");
  const testing::ProgramResult result = Run({"X.BBS", "--check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "--- X.BBS\t\n+++ X.BBS\t\n@@ -1 +1 @@\n- - x\r\n++x\r\n");
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"X.BBS"});
  EXPECT_EQ(testing::ReadBytes(work_.Path("X.BBS")), " - x\r\n");
}

TEST_F(InformationRequestTest, AfterTheOptionsEveryArgumentIsAList) {
  testing::WriteBytes(work_.Path("-x.BBS"), " - x\r\n");
  // Without "--", the leading dash would make this name a group of option letters, and x is
  // refused as an invalid one.
  const testing::ProgramResult result = Run({"--", "-x.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(testing::ReadBytes(work_.Path("-x.BBS")), "+x\r\n");
  EXPECT_EQ(testing::ReadBytes(work_.Path("-x.BAK")), " - x\r\n");
}

}  // namespace
}  // namespace descfix
