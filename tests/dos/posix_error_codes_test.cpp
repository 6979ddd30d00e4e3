/*
 * Checks which I/O code IoCodeFor gives for an errno value together with the action that failed.
 * Every row of the table runs as its own test, which makes one call and compares the result with
 * the row's code. The action is part of the key, so one errno may stand in several rows with
 * different codes.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "dos/io_error.h"

namespace descfix::dos {
namespace {

struct Mapping {
  int error;
  IoAction action;
  std::uint16_t code;
  // googletest prints a parameter through this operator; without it a failing row would show as
  // raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Mapping& m) {
    return out << "errno " << m.error;
  }
};

class IoCodeForTest : public ::testing::TestWithParam<Mapping> {};

TEST_P(IoCodeForTest, MapsTheErrorNumber) {
  EXPECT_EQ(IoCodeFor(GetParam().error, GetParam().action), GetParam().code)
      << "errno " << GetParam().error;
}

// ENOSPC gives 101 on a write but 162 for kOther; EIO gives 160, 161 or 162 for write, read and
// other.
INSTANTIATE_TEST_SUITE_P(
    Table, IoCodeForTest,
    ::testing::Values(Mapping{ENOENT, IoAction::kOther, 2}, Mapping{ENOTDIR, IoAction::kOther, 3},
                      Mapping{ENAMETOOLONG, IoAction::kOther, 3},
                      Mapping{EMFILE, IoAction::kOther, 4}, Mapping{ENFILE, IoAction::kOther, 4},
                      Mapping{EACCES, IoAction::kOther, 5}, Mapping{EPERM, IoAction::kOther, 5},
                      Mapping{EISDIR, IoAction::kOther, 5}, Mapping{ELOOP, IoAction::kOther, 5},
                      Mapping{ETXTBSY, IoAction::kOther, 5}, Mapping{EEXIST, IoAction::kOther, 5},
                      Mapping{EBADF, IoAction::kRead, 6}, Mapping{ENOSPC, IoAction::kWrite, 101},
                      Mapping{EDQUOT, IoAction::kWrite, 101}, Mapping{EFBIG, IoAction::kWrite, 101},
                      Mapping{ENOSPC, IoAction::kOther, 162}, Mapping{EROFS, IoAction::kOther, 150},
                      Mapping{ENXIO, IoAction::kOther, 152}, Mapping{ENODEV, IoAction::kOther, 152},
                      Mapping{ENOMEDIUM, IoAction::kOther, 152},
                      Mapping{EIO, IoAction::kWrite, 160}, Mapping{EIO, IoAction::kRead, 161},
                      Mapping{EIO, IoAction::kOther, 162}, Mapping{EINVAL, IoAction::kOther, 162},
                      Mapping{ENOMEM, IoAction::kRead, 162}));

}  // namespace
}  // namespace descfix::dos
