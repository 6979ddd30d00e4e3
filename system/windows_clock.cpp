#include "system/windows_clock.h"

#include <windows.h>

#include "system/safe_point.h"

namespace descfix::system {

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
