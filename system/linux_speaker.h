#pragma once

#include <cstdint>

#include "system/speaker.h"

namespace descfix::system {

// The PC speaker where Linux lets a program drive it, on the virtual console or through the
// pcspkr input device; elsewhere one terminal bell for each sounding.
class LinuxSpeaker final : public Speaker {
 public:
  void ToneOn(std::uint16_t hertz) override;
  void ToneOff() override;

 private:
  enum class Kind { kUnknown, kConsole, kInputDevice, kBell };
  void Choose();

  Kind kind_ = Kind::kUnknown;
  int inputDevice_ = -1;
  bool sounding_ = false;
};

}  // namespace descfix::system
