#include "support/checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace descfix {
namespace {

std::uint64_t SumOf(const std::string& bytes, std::size_t piece) {
  Checksum sum;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    sum.Add(std::string_view(bytes).substr(at, piece));
  }
  return sum.Value();
}

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; ++at) {
    bytes[at] = static_cast<char>((at * 131 + 7) % 251);
  }
  return bytes;
}

// Cut at every size, around a stripe and across many, the same bytes give the same sum.
TEST(ChecksumTest, IsTheSameHoweverTheBytesAreCut) {
  for (const std::size_t size : {0u, 1u, 31u, 32u, 33u, 100u, 4099u}) {
    const std::string bytes = Bytes(size);
    const std::uint64_t whole = SumOf(bytes, size == 0 ? 1 : size);
    for (const std::size_t piece : {1u, 3u, 31u, 32u, 33u, 64u, 1000u}) {
      EXPECT_EQ(SumOf(bytes, piece), whole) << size << " bytes in pieces of " << piece;
    }
  }
}

// Each byte changed, a byte more or less, two bytes swapped, a zero added at the end: each
// changes the sum.
TEST(ChecksumTest, ChangesWithAnyByteOrTheLength) {
  const std::string bytes = Bytes(100);
  const std::uint64_t sum = SumOf(bytes, 100);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(SumOf(changed, 7), sum) << "byte " << at;
  }
  std::string swapped = bytes;
  std::swap(swapped[10], swapped[11]);
  EXPECT_NE(SumOf(swapped, 7), sum);
  EXPECT_NE(SumOf(bytes.substr(0, 99), 7), sum);
  EXPECT_NE(SumOf(bytes + std::string(1, '\0'), 7), sum);
  EXPECT_NE(SumOf("", 1), SumOf(std::string(1, '\0'), 1));
}

}  // namespace
}  // namespace descfix
