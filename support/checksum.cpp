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

void Checksum::AddStripe(const char* stripe) {
  for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
    lanes_[lane] = Round(lanes_[lane], Word(stripe + 8 * lane));
  }
}

void Checksum::Add(std::string_view bytes) {
  total_ += bytes.size();
  if (pendingSize_ != 0) {
    const std::size_t taken = std::min(kStripe - pendingSize_, bytes.size());
    std::memcpy(pending_.data() + pendingSize_, bytes.data(), taken);
    pendingSize_ += taken;
    bytes.remove_prefix(taken);
    if (pendingSize_ < kStripe) {
      return;
    }
    AddStripe(pending_.data());
    pendingSize_ = 0;
  }
  while (bytes.size() >= kStripe) {
    AddStripe(bytes.data());
    bytes.remove_prefix(kStripe);
  }
  std::memcpy(pending_.data(), bytes.data(), bytes.size());
  pendingSize_ = bytes.size();
}

std::uint64_t Checksum::Value() const {
  std::uint64_t sum = total_;
  for (const std::uint64_t lane : lanes_) {
    sum = Round(sum, lane);
  }
  for (std::size_t at = 0; at < pendingSize_; ++at) {
    sum = Round(sum, static_cast<unsigned char>(pending_[at]));
  }
  return Mix(sum);
}

}  // namespace descfix
