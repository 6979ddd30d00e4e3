// The installed speaker's tone, and the bell that stands in for it.
#include "system/speaker.h"

namespace descfix::system {
namespace {

void (*bell)() = nullptr;

}  // namespace

void ToneOn(std::uint16_t hertz) {
  Installed<Speaker>().ToneOn(hertz);
}
void ToneOff() {
  Installed<Speaker>().ToneOff();
}

void SetBell(void (*ring)()) {
  bell = ring;
}

void RingBell() {
  if (bell != nullptr) {
    bell();
  }
}

}  // namespace descfix::system
