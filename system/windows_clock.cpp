// The clock on Windows: the local time of day, and the alert tone's pause.
#include <windows.h>

#include "system/clock.h"
#include "system/safe_point.h"

namespace descfix::system {
namespace {

// The local time of day from Windows, and a pause of a millisecond in Sleep.
class WindowsClock final : public Clock {
 public:
  TimeOfDay Now() override;
  void Pause() override;
};

}  // namespace

TimeOfDay WindowsClock::Now() {
  AtSafePoint();
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {static_cast<std::uint8_t>(local.wHour), static_cast<std::uint8_t>(local.wMinute),
          static_cast<std::uint8_t>(local.wSecond),
          static_cast<std::uint8_t>(local.wMilliseconds / 10)};
}

void WindowsClock::Pause() {
  Sleep(1);
}

namespace {
WindowsClock realClock;
}  // namespace

template <>
constinit Clock* Slot<Clock>::installed = &realClock;

}  // namespace descfix::system
