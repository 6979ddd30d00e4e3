#pragma once

#include "system/clock.h"

namespace descfix::system {

// The local time of day from Windows, and a pause of a millisecond in Sleep.
class WindowsClock final : public Clock {
 public:
  TimeOfDay Now() override;
  void Pause() override;
};

}  // namespace descfix::system
