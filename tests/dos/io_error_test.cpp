/*
 * Checks that a recorded code can be read repeatedly, but taking it resets it to 0.
 */
#include "dos/io_error.h"

#include <gtest/gtest.h>

namespace descfix::dos {
namespace {

TEST(PendingIoErrorTest, TakingTheCodeClearsIt) {
  RecordIoError(5);
  EXPECT_EQ(PendingIoError(), 5);
  EXPECT_EQ(TakeIoError(), 5);
  EXPECT_EQ(PendingIoError(), 0);
  EXPECT_EQ(TakeIoError(), 0);
}

}  // namespace
}  // namespace descfix::dos
