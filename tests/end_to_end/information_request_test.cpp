/*
 * Runs the descfix program end to end and checks how it reads its command line: requests for help
 * or version, unknown options, and arguments that look like options but name lists. A test writes
 * small lists into its scratch directory, runs the program there, then compares exit status, both
 * output streams and the bytes left on disk. The list " - x" serves as a probe: a conversion turns
 * it into "+x" and leaves a .BAK beside it, so unchanged bytes and no new entry show that nothing
 * was converted.
 */
#include "program/information_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

class InformationRequestTest : public ::testing::Test {
 protected:
  testing::ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing::RunDescfix(arguments, work_.Root());
  }

  // GoogleTest builds a new fixture for each test, so tests share no files; runs within one test
  // do share this directory, and a later run sees what an earlier one left.
  testing::ScratchDirectory work_;
};

TEST_F(InformationRequestTest, HelpShowsTheUsageAndTouchesNothing) {
  testing::WriteBytes(work_.Path("FILES.BBS"), " - x\r\n");
  const testing::ProgramResult help = Run({"--help", "FILES.BBS"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this requires the usage line to come
  // first.
  EXPECT_EQ(help.standardOutput.rfind(
                "Usage: descfix [--check] [-q] [--files-from=FILE] [--] <filename>...\n\n", 0),
            0u);
  EXPECT_NE(help.standardOutput.find("\n      --check    change nothing"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -h, --help     show this help and exit\n"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n      --version  show the version, the copyright and the "
                                     "license, and exit\n"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n  -q, --quiet    no screen and no alert"),
            std::string::npos);
  EXPECT_NE(help.standardOutput.find("\n      --files-from=FILE\n"), std::string::npos);
  // Every exit status the program ends with.
  for (const char* status : {"Exit status: 0 ", " 1 a list", "2 to 162 ", " 203 out of",
                             " 255 interrupted", " 2 a list"}) {
    EXPECT_NE(help.standardOutput.find(status), std::string::npos) << status;
  }
  EXPECT_EQ(help.standardError, "");
  // Help needs no list, and it wins over a --check given before it.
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
  // The whole output is compared, so an added or reordered line fails. DESCFIX_VERSION must be a
  // string literal, since it is joined to its neighbours at compile time.
  EXPECT_EQ(version.standardOutput,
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
  testing::WriteBytes(work_.Path("--help"), " - x\r\n");
  // The argument starts with a dot, not a dash, so it is taken as a list.
  const testing::ProgramResult result = Run({"./--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(testing::ReadBytes(work_.Path("--help")), "+x\r\n");
  // With no extension to replace, .BAK is added to the whole name; -x.BBS, further down, becomes
  // -x.BAK.
  EXPECT_EQ(testing::ReadBytes(work_.Path("--help.BAK")), " - x\r\n");
}

TEST_F(InformationRequestTest, AnUnknownOptionIsNamedAndTouchesNothing) {
  testing::WriteBytes(work_.Path("FILES.BBS"), " - x\r\n");
  // Options are case-sensitive, and --check takes no value: the message repeats the argument
  // whole, "=yes" included.
  for (const char* option : {"--HELP", "-x", "--check=yes", "--verbose"}) {
    const testing::ProgramResult result = Run({option, "FILES.BBS"});
    EXPECT_EQ(result.status, 2) << option;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              std::string("descfix: unknown option ") + option +
                  "\nUsage: descfix [--check] [-q] [--files-from=FILE] [--] <filename>...\n");
  }
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(testing::ReadBytes(work_.Path("FILES.BBS")), " - x\r\n");
}

// As GNU getopt reads it: the list is checked, not converted, and no backup is made.
TEST_F(InformationRequestTest, AnOptionAfterTheListIsAnOption) {
  testing::WriteBytes(work_.Path("X.BBS"), " - x\r\n");
  const testing::ProgramResult result = Run({"X.BBS", "--check"});
  EXPECT_EQ(result.status, 1);
  // The first character of each changed line is the diff's mark: "- - x" removes " - x", and "++x"
  // adds "+x". List lines keep their CR LF, while the diff's own lines end in LF alone.
  EXPECT_EQ(result.standardOutput, "--- X.BBS\t\n+++ X.BBS\t\n@@ -1 +1 @@\n- - x\r\n++x\r\n");
  EXPECT_EQ(testing::DirectoryEntries(work_.Root()), std::vector<std::string>{"X.BBS"});
  EXPECT_EQ(testing::ReadBytes(work_.Path("X.BBS")), " - x\r\n");
}

TEST_F(InformationRequestTest, AfterTheOptionsEveryArgumentIsAList) {
  testing::WriteBytes(work_.Path("-x.BBS"), " - x\r\n");
  // Without the "--", the leading dash would make this name an option.
  const testing::ProgramResult result = Run({"--", "-x.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(testing::ReadBytes(work_.Path("-x.BBS")), "+x\r\n");
  EXPECT_EQ(testing::ReadBytes(work_.Path("-x.BAK")), " - x\r\n");
}

}  // namespace
}  // namespace descfix
