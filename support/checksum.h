// A checksum of a stream of bytes, the same however the stream is cut into pieces: a journal
// records one for the bytes of a backup, to tell them again after a power cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace descfix {

// Four lanes of 64-bit words over 32-byte stripes, each lane a running sum and a sum of those
// sums, as Fletcher's checksum keeps them, so that the stripes are summed with adds alone, which
// the compiler does several at once; the lanes, the length and the bytes after the last stripe
// are mixed at the end. A byte changed, added, dropped or moved changes the sum but by chance.
// Not a guard against a forger: only the run's own account writes the journal.
class Checksum {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const;

 private:
  static constexpr std::size_t kStripe = 32;
  static constexpr std::size_t kLanes = 4;
  // Sums the whole stripes that `bytes` begins with, and leaves the rest in it.
  void AddStripes(std::string_view& bytes);

  std::array<std::uint64_t, kLanes> sums_{};
  std::array<std::uint64_t, kLanes> sumsOfSums_{};
  std::array<char, kStripe> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace descfix
