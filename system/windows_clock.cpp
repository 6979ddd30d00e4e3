#include <windows.h>

#include "system/clock.h"
#include "system/safe_point.h"

namespace descfix::platform {

TimeOfDay SystemClock::Now() {
  AtSafePoint();
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {static_cast<std::uint8_t>(local.wHour), static_cast<std::uint8_t>(local.wMinute),
          static_cast<std::uint8_t>(local.wSecond),
          static_cast<std::uint8_t>(local.wMilliseconds / 10)};
}

void SystemClock::Pause() {
  Sleep(1);
}

}  // namespace descfix::platform
