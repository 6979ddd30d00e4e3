/*
 * Checks how a run ends: first the text of the error report, then the exit status together with
 * what reaches standard output. The ends are run inside EXPECT_EXIT, which uses a child process,
 * so the test outlives them. The child sends its output to a file in the scratch directory, and
 * the parent reads that file afterwards.
 */
#include "run_end/run_end.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/standard_output.h"

namespace descfix {
namespace {

// The code is padded to three decimal digits and each half of the location to four upper-case
// hexadecimal ones: 5 at {0x00AB, 0xCDEF} gives "005 at 00AB:CDEF".
struct ReportCase {
  std::uint16_t code;
  CodeLocation where;
  std::string expected;
  // GoogleTest prints the parameter of a failing case with this operator, and would otherwise show
  // its raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const ReportCase& c) {
    return out << "code " << c.code;
  }
};

class ErrorReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportTest, FormatsCodeAndLocation) {
  const ReportCase& c = GetParam();
  EXPECT_EQ(std::string(ErrorReport(c.code, c.where).View()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReportTest,
    ::testing::Values(ReportCase{2, {0x0001, 0x0010}, "Runtime error 002 at 0001:0010.\r\n"},
                      ReportCase{5, {0x00AB, 0xCDEF}, "Runtime error 005 at 00AB:CDEF.\r\n"},
                      ReportCase{101, {0x0002, 0x0030}, "Runtime error 101 at 0002:0030.\r\n"},
                      ReportCase{162, {0xFFFF, 0x0000}, "Runtime error 162 at FFFF:0000.\r\n"}));

class RunEndTest : public ::testing::Test {
 protected:
  // Takes an error still recorded in this process; one recorded inside EXPECT_EXIT stays in the
  // child.
  void TearDown() override { dos::TakeIoError(); }

  testing::ScratchDirectory scratch_;
  // Must stay declared after scratch_, because members are initialised in that order and this one
  // asks scratch_ for its path.
  std::string stdout_ = scratch_.Path("stdout");
};

TEST_F(RunEndTest, EndRunExitsWithTheStatusAndWritesNothing) {
  EXPECT_EXIT(
      {
        testing::RedirectStandardOutput(stdout_);
        EndRun(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing::ReadBytes(stdout_), "");
  EXPECT_EXIT(EndRun(1), ::testing::ExitedWithCode(1), "");
}

// The recorded code 2 has to come out twice, as the number in the report and as the exit status.
TEST_F(RunEndTest, StopOnIoErrorEndsWithTheReportAndTheCode) {
  EXPECT_EXIT(
      {
        testing::RedirectStandardOutput(stdout_);
        dos::RecordIoError(2);
        StopOnIoError({0x0001, 0x0020});
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(testing::ReadBytes(stdout_), "Runtime error 002 at 0001:0020.\r\n");
}

// The failure is planted under the DOS calls: the removal is refused with access denied,
// DeleteFile leaves error 5 recorded, and StopOnIoError ends the run with it.
TEST_F(RunEndTest, AFaultAtTheSeamReachesTheReport) {
  const std::string path = scratch_.Path("file");
  testing::WriteBytes(path, "x");
  EXPECT_EXIT(
      {
        testing::RedirectStandardOutput(stdout_);
        testing::FaultyFileSystem files;
        testing::ScopedFileSystem scope(files);
        files.FailAt({testing::Call::kRemove, path}, system::error_number::kAccessDenied);
        dos::File file;
        dos::OpenFile(file, path.c_str(), system::FileSystem::Access::kRead);
        dos::DeleteFile(file, path.c_str());
        StopOnIoError({0x0001, 0x00E0});
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(testing::ReadBytes(stdout_), "Runtime error 005 at 0001:00E0.\r\n");
  // The refused removal must not have touched the real file, which the parent looks up without the
  // faulty file system.
  EXPECT_TRUE(testing::Exists(path));
}

}  // namespace
}  // namespace descfix
