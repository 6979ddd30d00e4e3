#pragma once

#include "system/clock.h"

namespace descfix::system {

// The local time of day from the system clock, and a pause of a millisecond in nanosleep.
class PosixClock final : public Clock {
 public:
  TimeOfDay Now() override;
  void Pause() override;
};

}  // namespace descfix::system
