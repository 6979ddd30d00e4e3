#include "support/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "testing/faulty_memory.h"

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

// A value that finds no room is not added, and what the array holds is kept; a later value may
// find room again.
TEST(GrowingArrayTest, KeepsWhatItHoldsWhenNoRoomIsLeft) {
  testing::FaultyMemory memory;
  const system::ScopedReplacement<system::Memory> scope(memory);
  // Once the first block is full.
  memory.RunOutAtTheFirstGrowth();
  GrowingArray<Pair> pairs;
  std::uint32_t key = 0;
  while (key < 1000 && pairs.Add({key, key + 1u})) {
    ++key;
  }
  ASSERT_EQ(memory.Requests(), 2);
  ASSERT_EQ(pairs.Size(), key);
  std::uint32_t expected = 0;
  for (const Pair& pair : pairs) {
    EXPECT_EQ(pair.key, expected);
    EXPECT_EQ(pair.value, expected + 1u);
    ++expected;
  }
  EXPECT_TRUE(pairs.Add({key, key + 1u}));
  EXPECT_EQ(pairs.Size(), key + 1);
}

}  // namespace
}  // namespace descfix
