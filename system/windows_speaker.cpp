// The speaker on Windows: a tone sounded in short beeps by a thread of its own.
#include "system/windows_speaker.h"

namespace descfix::system {
namespace {

// Short enough that a change of pitch and the end of the tone come on time, long enough that
// the beeps run together into one tone.
constexpr DWORD kBeepMilliseconds = 20;

}  // namespace

DWORD WINAPI WindowsSpeaker::Sound(void* speaker) {
  const WindowsSpeaker& self = *static_cast<WindowsSpeaker*>(speaker);
  for (std::uint16_t pitch = self.hertz_.load(); pitch != 0; pitch = self.hertz_.load()) {
    self.beep_(pitch, kBeepMilliseconds);
  }
  return 0;
}

void WindowsSpeaker::ToneOn(std::uint16_t hertz) {
  const bool sounding = hertz_.exchange(hertz) != 0;
  if (!sounding && hertz != 0) {
    sounder_ = CreateThread(nullptr, 0, Sound, this, 0, nullptr);
  }
}

void WindowsSpeaker::ToneOff() {
  hertz_.store(0);
  if (sounder_ != nullptr) {
    WaitForSingleObject(sounder_, INFINITE);
    CloseHandle(sounder_);
    sounder_ = nullptr;
  }
}

namespace {
WindowsSpeaker realSpeaker;
}  // namespace

template <>
constinit Speaker* Slot<Speaker>::installed = &realSpeaker;

}  // namespace descfix::system
