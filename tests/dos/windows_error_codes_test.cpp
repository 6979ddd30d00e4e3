/*
 * Checks how Windows error numbers are turned into the run-time error codes of DOS, and how a few
 * of them are sorted into kinds. A table of cases feeds one parameterized test, which passes each
 * error and the action that met it to IoCodeFor and compares the code. A separate test asks the
 * yes-or-no questions about full disks and held files. No file is touched: the error numbers are
 * passed in directly.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "dos/io_error.h"
#include "system/error_numbers.h"

namespace descfix::dos {
namespace {

struct CodeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters and digits, as googletest requires.
  const char* name;
  DWORD error;
  // Part of the input because the error alone does not settle the code: ERROR_DISK_FULL gives 101
  // with kWrite but 162 with kOther.
  IoAction action;
  std::uint16_t code;
};

class WindowsErrorCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(WindowsErrorCodeTest, GivesTheCodeThatDosGave) {
  // DWORD is unsigned, hence the cast to int for the call.
  EXPECT_EQ(IoCodeFor(static_cast<int>(GetParam().error), GetParam().action), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorCodeTest,
    ::testing::Values(CodeCase{"FileNotFound", ERROR_FILE_NOT_FOUND, IoAction::kOther, 2},
                      CodeCase{"PathNotFound", ERROR_PATH_NOT_FOUND, IoAction::kOther, 3},
                      CodeCase{"TooManyOpenFiles", ERROR_TOO_MANY_OPEN_FILES, IoAction::kOther, 4},
                      CodeCase{"AccessDenied", ERROR_ACCESS_DENIED, IoAction::kWrite, 5},
                      CodeCase{"InvalidHandle", ERROR_INVALID_HANDLE, IoAction::kRead, 6},
                      CodeCase{"WriteProtected", ERROR_WRITE_PROTECT, IoAction::kWrite, 150},
                      CodeCase{"DriveNotReady", ERROR_NOT_READY, IoAction::kOther, 152},
                      CodeCase{"SectorNotFound", ERROR_SECTOR_NOT_FOUND, IoAction::kRead, 158},
                      CodeCase{"WriteFault", ERROR_WRITE_FAULT, IoAction::kWrite, 160},
                      CodeCase{"ReadFault", ERROR_READ_FAULT, IoAction::kRead, 161},
                      CodeCase{"GeneralFailure", ERROR_GEN_FAILURE, IoAction::kOther, 162},
                      CodeCase{"DiskFullOnAWrite", ERROR_DISK_FULL, IoAction::kWrite, 101},
                      CodeCase{"QuotaOnAWrite", system::error_number::kQuotaExceeded,
                               IoAction::kWrite, 101},
                      CodeCase{"DiskFullElsewhere", ERROR_DISK_FULL, IoAction::kOther, 162},
                      CodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, IoAction::kOther, 162},
                      CodeCase{"InvalidName", ERROR_INVALID_NAME, IoAction::kOther, 162},
                      CodeCase{"NameTakenMeanwhile", ERROR_FILE_EXISTS, IoAction::kOther, 5},
                      CodeCase{"NameTooLong", ERROR_FILENAME_EXCED_RANGE, IoAction::kOther, 3},
                      CodeCase{"NotDosError", ERROR_NOT_ENOUGH_MEMORY, IoAction::kRead, 162}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsErrorKindTest, TellsAFullDiskAHeldLockAndAHeldFileFromOtherFailures) {
  EXPECT_TRUE(IsOutOfSpace(ERROR_DISK_FULL));
  // Windows has two numbers for a full disk, and both must count.
  EXPECT_TRUE(IsOutOfSpace(ERROR_HANDLE_DISK_FULL));
  EXPECT_FALSE(IsOutOfSpace(ERROR_WRITE_FAULT));
  EXPECT_TRUE(IsHeldByAnother(ERROR_LOCK_VIOLATION));
  EXPECT_FALSE(IsHeldByAnother(ERROR_ACCESS_DENIED));
  // Another program's open file is held too, and told apart from another run's lock.
  EXPECT_TRUE(IsHeldByAnother(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(IsHeldByAnotherProgram(ERROR_SHARING_VIOLATION));
  // The narrower question: a lock violation is held by another, yet not by another program.
  EXPECT_FALSE(IsHeldByAnotherProgram(ERROR_LOCK_VIOLATION));
}

}  // namespace
}  // namespace descfix::dos
