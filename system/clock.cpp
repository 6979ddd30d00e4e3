/*
 * Hands out the installed clock's pointer by reference, so assigning through it swaps clocks.
 */
#include "system/clock.h"

namespace descfix::platform {

namespace {
SystemClock realClock;
constinit Clock* installedClock = &realClock;
}  // namespace

template <>
Clock*& InstalledSlot<Clock>() {
  return installedClock;
}

}  // namespace descfix::platform
