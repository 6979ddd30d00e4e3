/*
 * Passes each tone request to the installed Speaker, looked up anew per call.
 */
#include "platform/speaker.h"

namespace descfix::platform {

void ToneOn(std::uint16_t hertz) {
  Installed<Speaker>().ToneOn(hertz);
}
void ToneOff() {
  Installed<Speaker>().ToneOff();
}

}  // namespace descfix::platform
