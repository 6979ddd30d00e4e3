// The PC speaker on Linux: the virtual console's, the pcspkr input device, or the terminal bell.
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#include "system/speaker.h"

namespace descfix::system {
namespace {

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

constexpr const char* kPcSpeakerDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";
// The programmable interval timer's input clock, which KIOCSOUND divides.
constexpr unsigned long kTimerClockHertz = 1'193'180;

bool IsVirtualConsole(int fd) {
  int mode = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0;
}

void SendTone(int device, std::uint16_t hertz) {
  input_event event{};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = hertz;
  [[maybe_unused]] const ssize_t ignored = write(device, &event, sizeof event);
}

}  // namespace

void LinuxSpeaker::Choose() {
  if (IsVirtualConsole(STDERR_FILENO)) {
    kind_ = Kind::kConsole;
    return;
  }
  inputDevice_ = open(kPcSpeakerDevice, O_WRONLY | O_CLOEXEC);
  kind_ = inputDevice_ >= 0 ? Kind::kInputDevice : Kind::kBell;
}

void LinuxSpeaker::ToneOn(std::uint16_t hertz) {
  if (kind_ == Kind::kUnknown) {
    Choose();
  }
  switch (kind_) {
    case Kind::kConsole:
      ioctl(STDERR_FILENO, KIOCSOUND, hertz == 0 ? 0 : kTimerClockHertz / hertz);
      break;
    case Kind::kInputDevice:
      SendTone(inputDevice_, hertz);
      break;
    default:
      if (!sounding_) {
        RingBell();
      }
      break;
  }
  sounding_ = true;
}

void LinuxSpeaker::ToneOff() {
  if (kind_ == Kind::kConsole) {
    ioctl(STDERR_FILENO, KIOCSOUND, 0);
  } else if (kind_ == Kind::kInputDevice) {
    SendTone(inputDevice_, 0);
  }
  sounding_ = false;
}

namespace {
LinuxSpeaker realSpeaker;
}  // namespace

template <>
constinit Speaker* Slot<Speaker>::installed = &realSpeaker;

}  // namespace descfix::system
