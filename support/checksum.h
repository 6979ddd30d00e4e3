// A checksum of a stream of bytes, the same however the stream is cut into pieces: a journal
// records one for the bytes of a backup, to tell them again after a power cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace descfix {

// Four lanes of 64-bit multiply and rotate over 32-byte stripes, so that a list of megabytes costs
// a few instructions a stripe; any change of bytes, order or length changes the sum but by chance
// (one in 2^64). Not a guard against a forger: only the run's own account writes the journal.
class Checksum {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const;

 private:
  static constexpr std::size_t kStripe = 32;
  void AddStripe(const char* stripe);

  std::array<std::uint64_t, 4> lanes_{0x9E3779B185EBCA87u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                                      0x85EBCA77C2B2AE63u};
  std::array<char, kStripe> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace descfix
