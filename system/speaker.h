// The PC speaker, which a test can replace, and the bell of a speaker that has no tone.
#pragma once

#include <cstdint>

#include "system/replaceable.h"

namespace descfix::system {

// The PC speaker: ToneOn sounds a pitch until ToneOff; a second ToneOn while it sounds changes
// the pitch without a gap.
class Speaker {
 public:
  virtual void ToneOn(std::uint16_t hertz) = 0;
  virtual void ToneOff() = 0;

 protected:
  // Never destroyed through the interface: each instance is a static object or a test's own.
  ~Speaker() = default;
};

template <>
Speaker* Slot<Speaker>::installed;

void ToneOn(std::uint16_t hertz);
void ToneOff();

// How a speaker that has no tone of its own to give sounds instead: the console's bell, which the
// program sets as it starts the screen (program/program.cpp), and which sounds only where a
// terminal shows the screen.
void SetBell(void (*ring)());
void RingBell();

}  // namespace descfix::system
