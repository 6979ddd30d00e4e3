// The alert tone that a refusal sounds, timed by the installed clock.
#pragma once

#include <cstdint>

#include "system/clock.h"

namespace descfix {

// Hundredths of a second since midnight.
std::int32_t ClockReading(const system::TimeOfDay& time);

inline constexpr std::int32_t kReadingsPerDay = 8'640'000;

// The installed clock's reading now.
std::int32_t ReadClock();

// Counts the hundredths of a second since it was started, across midnight too.
class ElapsedTimer {
 public:
  void Start() { start_ = ReadClock(); }
  std::int32_t Elapsed();

 private:
  std::int32_t start_ = 0;
};

// Returns once more than `hundredths` hundredths of a second have passed since the call.
void WaitHundredths(std::int16_t hundredths);

// The two-pitch alert that comes before every failure message: a little more than half a second
// at 100 Hz, then a little more than 0.9 second at 40 Hz.
void AlertTone();

}  // namespace descfix
