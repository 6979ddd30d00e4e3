// The stream checksum: whole stripes straight from the caller's bytes, the rest kept for the next.
#include "support/checksum.h"

#include <algorithm>
#include <cstring>

namespace descfix {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;

constexpr std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

constexpr std::uint64_t Mix(std::uint64_t sum) {
  sum ^= sum >> 33;
  sum *= kPrime2;
  sum ^= sum >> 29;
  sum *= kPrime1;
  return sum ^ (sum >> 32);
}

}  // namespace

// The lanes are summed in locals, which the bytes cannot alias, so that they stay in registers.
void Checksum::AddStripes(std::string_view& bytes) {
  std::array<std::uint64_t, kLanes> sums = sums_;
  std::array<std::uint64_t, kLanes> sumsOfSums = sumsOfSums_;
  const char* stripe = bytes.data();
  const char* const end = stripe + bytes.size() / kStripe * kStripe;
  for (; stripe != end; stripe += kStripe) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      sums[lane] += Word(stripe + 8 * lane);
      sumsOfSums[lane] += sums[lane];
    }
  }
  sums_ = sums;
  sumsOfSums_ = sumsOfSums;
  bytes.remove_prefix(static_cast<std::size_t>(end - bytes.data()));
}

void Checksum::Add(std::string_view bytes) {
  // An empty view may point nowhere, which memcpy may not be given even for no bytes.
  if (bytes.empty()) {
    return;
  }
  total_ += bytes.size();
  if (pendingSize_ != 0) {
    const std::size_t taken = std::min(kStripe - pendingSize_, bytes.size());
    std::memcpy(pending_.data() + pendingSize_, bytes.data(), taken);
    pendingSize_ += taken;
    bytes.remove_prefix(taken);
    if (pendingSize_ < kStripe) {
      return;
    }
    std::string_view whole(pending_.data(), kStripe);
    AddStripes(whole);
    pendingSize_ = 0;
  }
  AddStripes(bytes);
  std::memcpy(pending_.data(), bytes.data(), bytes.size());
  pendingSize_ = bytes.size();
}

std::uint64_t Checksum::Value() const {
  std::uint64_t sum = total_;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    sum = Round(Round(sum, sums_[lane]), sumsOfSums_[lane]);
  }
  for (std::size_t at = 0; at < pendingSize_; ++at) {
    sum = Round(sum, static_cast<unsigned char>(pending_[at]));
  }
  return Mix(sum);
}

}  // namespace descfix
