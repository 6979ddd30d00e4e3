#include "support/short_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace descfix {
namespace {

constexpr std::size_t kBufferSize = 512;
constexpr char kUntouched = '#';

struct Buffers {
  Buffers() {
    for (std::size_t index = 0; index < kBufferSize; ++index) {
      from[index] = static_cast<char>(index * 7 + 1);
    }
    to.fill(kUntouched);
  }
  std::array<char, kBufferSize> from;
  std::array<char, kBufferSize> to;
};

// Every length CopyShort is used for and some past it; the source and destination are
// misaligned against each other, as a line in a file buffer and a text are.
TEST(CopyShortTest, CopiesExactlyTheRunOfEveryLength) {
  for (std::size_t count = 0; count <= 300; ++count) {
    Buffers buffers;
    CopyShort(buffers.to.data() + 3, buffers.from.data() + 5, count);
    for (std::size_t index = 0; index < kBufferSize; ++index) {
      const bool inRun = index >= 3 && index < 3 + count;
      const char expected = inRun ? buffers.from[index - 3 + 5] : kUntouched;
      ASSERT_EQ(buffers.to[index], expected) << "count " << count << ", byte " << index;
    }
  }
}

// The run arrives whole, and nothing is written past the room the copy is allowed.
TEST(CopyInChunksTest, CopiesTheRunAndWritesNoFurtherThanItsRoom) {
  for (std::size_t count = 0; count <= 256; ++count) {
    Buffers buffers;
    CopyInChunks(buffers.to.data() + 1, buffers.from.data() + 9, count);
    const std::size_t room = count <= kChunkedRun ? kChunkedRun : (count + 15) / 16 * 16;
    for (std::size_t index = 0; index < count; ++index) {
      ASSERT_EQ(buffers.to[1 + index], buffers.from[9 + index]) << "count " << count;
    }
    EXPECT_EQ(buffers.to[0], kUntouched) << "count " << count;
    for (std::size_t index = 1 + room; index < kBufferSize; ++index) {
      ASSERT_EQ(buffers.to[index], kUntouched) << "count " << count << ", byte " << index;
    }
  }
}

}  // namespace
}  // namespace descfix
