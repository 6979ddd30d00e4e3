#include "support/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace descfix {
namespace {

struct Pair {
  std::uint32_t key;
  std::uint64_t value;
};

TEST(GrowingArrayTest, KeepsEveryValueInOrderAsItGrows) {
  GrowingArray<Pair> pairs;
  EXPECT_EQ(pairs.begin(), pairs.end());
  for (std::uint32_t key = 0; key < 10000; ++key) {
    ASSERT_TRUE(pairs.Add({key, std::uint64_t{key} * key}));
  }
  ASSERT_EQ(pairs.Size(), 10000u);
  std::uint32_t expected = 0;
  for (const Pair& pair : pairs) {
    EXPECT_EQ(pair.key, expected);
    EXPECT_EQ(pair.value, std::uint64_t{expected} * expected);
    ++expected;
  }
}

}  // namespace
}  // namespace descfix
