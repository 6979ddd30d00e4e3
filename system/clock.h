// The clock: the time of day, and a short pause, for the alert tone.
#pragma once

#include <cstdint>

#include "system/replaceable.h"

namespace descfix::system {

struct TimeOfDay {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t hundredths = 0;
};

// The local time of day, and a short pause for a loop that polls it.
class Clock {
 public:
  virtual TimeOfDay Now() = 0;
  // About a millisecond, so that polling the clock does not keep a processor busy.
  virtual void Pause() = 0;

 protected:
  // Never destroyed through the interface: each instance is a static object or a test's own.
  ~Clock() = default;
};

template <>
Clock* Slot<Clock>::installed;

}  // namespace descfix::system
