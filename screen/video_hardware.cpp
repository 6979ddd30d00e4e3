// The emulated video hardware, installed unless a test puts another in its place.
#include "screen/video_hardware.h"

#include "screen/text_screen.h"

namespace descfix::screen {
namespace {

constexpr std::uint8_t kGetVideoMode = 0x0F;
constexpr std::uint8_t kVideoState = 0x1C;
constexpr std::uint8_t kAlternateSelect = 0x12;
constexpr std::uint8_t kEgaInformation = 0x10;
constexpr std::uint8_t kVideoAddressing = 0x32;
constexpr std::uint8_t kColourTextMode = 3;

bool IsScreenSegment(std::uint16_t segment) {
  return segment == VideoHardware::kMonochromeSegment || segment == VideoHardware::kColourSegment;
}

}  // namespace

void EmulatedVideo::CallVideoBios(Registers& registers) {
  switch (registers.ah) {
    case kGetVideoMode:
      registers.al = kColourTextMode;
      registers.ah = TextScreen::kColumns;
      registers.bh = 0;
      break;
    case kVideoState:
      registers.al = kVideoState;
      break;
    case kAlternateSelect:
      if (registers.bl == kVideoAddressing) {
        registers.al = kAlternateSelect;
      } else if (registers.bl == kEgaInformation) {
        registers.bh = 0;       // colour
        registers.bl = 3;       // 256 KiB of video memory
        registers.cx = 0x0009;  // feature bits and switch settings of a VGA
      }
      break;
    default:
      break;
  }
}

std::span<std::uint16_t> EmulatedVideo::Memory(std::uint16_t segment) {
  if (IsScreenSegment(segment)) {
    return Screen().Words();
  }
  return {};
}

void EmulatedVideo::StoreWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  const std::size_t cell = offset / 2;
  if (IsScreenSegment(segment) && offset % 2 == 0 && cell < TextScreen::kCells) {
    Screen().Store(cell, word);
  }
}

// Alternates between display time and horizontal retrace, with a vertical retrace now and then,
// so that a program waiting for either sees it come.
std::uint8_t EmulatedVideo::ReadStatusPort() {
  ++statusReads_;
  const std::uint8_t horizontalRetrace = statusReads_ % 2;
  const std::uint8_t verticalRetrace = statusReads_ % 64 == 0 ? 0x08 : 0;
  return horizontalRetrace | verticalRetrace;
}

namespace {
EmulatedVideo realVideoHardware;
}  // namespace

}  // namespace descfix::screen

namespace descfix::system {

template <>
constinit screen::VideoHardware* Slot<screen::VideoHardware>::installed =
    &screen::realVideoHardware;

}  // namespace descfix::system
