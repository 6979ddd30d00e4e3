// The PC speaker on Windows, through the Win32 beep.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "system/speaker.h"

namespace descfix::system {

// The speaker through the Win32 beep. A beep is given its length when it starts, and a tone here
// lasts until ToneOff, so a thread of the speaker's own sounds it in short beeps, each at the
// pitch of the moment, until it is turned off.
class WindowsSpeaker final : public Speaker {
 public:
  // The Win32 beep's form, for a test to put another in its place.
  using BeepCall = BOOL(WINAPI*)(DWORD hertz, DWORD milliseconds);

  explicit WindowsSpeaker(BeepCall beep = Beep) : beep_(beep) {}

  void ToneOn(std::uint16_t hertz) override;
  void ToneOff() override;

 private:
  static DWORD WINAPI Sound(void* speaker);

  BeepCall beep_;
  std::atomic<std::uint16_t> hertz_ = 0;
  HANDLE sounder_ = nullptr;
};

}  // namespace descfix::system
