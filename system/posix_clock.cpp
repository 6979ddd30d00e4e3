// The clock on Linux: the local time of day, and the alert tone's pause.
#include <time.h>

#include "system/clock.h"
#include "system/safe_point.h"

namespace descfix::system {
namespace {

// The local time of day from the system clock, and a pause of a millisecond in nanosleep.
class PosixClock final : public Clock {
 public:
  TimeOfDay Now() override;
  void Pause() override;
};

}  // namespace

TimeOfDay PosixClock::Now() {
  AtSafePoint();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
          static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

void PosixClock::Pause() {
  // An early wake-up by a signal only makes the caller read the clock sooner.
  const timespec pause{0, 1'000'000};
  nanosleep(&pause, nullptr);
}

namespace {
PosixClock realClock;
}  // namespace

template <>
constinit Clock* Slot<Clock>::installed = &realClock;

}  // namespace descfix::system
