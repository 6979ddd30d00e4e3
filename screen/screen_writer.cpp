// The screen writer: the video mode asked of the BIOS, and characters stored in video memory, in
// the retrace where the adapter needs it.
#include "screen/screen_writer.h"

#include <algorithm>
#include <span>

#include "screen/video_hardware.h"
#include "support/text_utilities.h"

namespace descfix::screen {
namespace {

constexpr std::uint8_t kMonochromeTextMode = 7;
constexpr std::size_t kWidestText = 80;
constexpr std::uint16_t kRowStride = 160;
constexpr std::uint8_t kVerticalRetrace = 0x08;
constexpr std::uint8_t kRetraceInterval = 0x01;

ScreenWriterState state;

VideoHardware& Video() {
  return system::Installed<VideoHardware>();
}

// A video BIOS call with the registers it takes; gives the registers it returns.
VideoHardware::Registers CallBios(std::uint8_t ah, std::uint8_t al, std::uint8_t bl,
                                  std::uint16_t cx) {
  VideoHardware::Registers registers;
  registers.ah = ah;
  registers.al = al;
  registers.bl = bl;
  registers.cx = cx;
  Video().CallVideoBios(registers);
  return registers;
}

std::uint8_t CurrentVideoMode() {
  return CallBios(0x0F, 0x00, 0x00, 0x0000).al;
}

// Size of the video state buffer for all states.
bool AnswersVideoStateSize() {
  return CallBios(0x1C, 0x00, 0x00, 0x0007).al == 0x1C;
}

// Alternate select: video addressing.
bool AnswersVideoAddressing() {
  return CallBios(0x12, 0x00, 0x32, 0x0000).al == 0x12;
}

// Alternate select: EGA information.
bool AnswersEgaInformation() {
  return CallBios(0x12, 0x00, 0x10, 0xFFFF).cx != 0xFFFF;
}

// Waits for the start of the next horizontal retrace, unless a vertical retrace is under way,
// with interrupts held off so that the store falls into the interval waited for.
void StoreInRetrace(std::uint16_t offset, std::uint16_t word) {
  VideoHardware& video = Video();
  video.DisableInterrupts();
  for (;;) {
    const std::uint8_t status = video.ReadStatusPort();
    if ((status & kVerticalRetrace) != 0) {
      break;
    }
    // An interval already under way may be too far gone for the store: wait for its end.
    if ((status & kRetraceInterval) == 0) {
      while ((video.ReadStatusPort() & kRetraceInterval) == 0) {
      }
      break;
    }
  }
  video.StoreWord(state.targetSegment, offset, word);
  video.EnableInterrupts();
}

// One 16-bit store a character, straight into video memory; stores past its end are dropped.
void StoreDirectly(std::uint16_t offset, std::uint16_t attribute, std::string_view chars) {
  const std::span<std::uint16_t> memory = Video().Memory(state.targetSegment);
  const std::size_t first = offset / 2;
  if (first >= memory.size()) {
    return;
  }
  const std::size_t stored = std::min(chars.size(), memory.size() - first);
  for (std::size_t index = 0; index < stored; ++index) {
    memory[first + index] =
        static_cast<std::uint16_t>(attribute | static_cast<unsigned char>(chars[index]));
  }
}

// One store a character, each in a retrace interval of its own. Kept out of line: the direct
// path, taken for every count shown, then needs no registers saved.
[[gnu::noinline]] void StoreInRetraceIntervals(std::uint16_t offset, std::uint16_t attribute,
                                               std::string_view chars) {
  for (const char ch : chars) {
    StoreInRetrace(offset, static_cast<std::uint16_t>(attribute | static_cast<unsigned char>(ch)));
    offset = static_cast<std::uint16_t>(offset + 2);
  }
}

}  // namespace

const ScreenWriterState& ScreenWriter() {
  return state;
}

bool ProbeEgaClass() {
  return AnswersVideoStateSize() || AnswersVideoAddressing() || AnswersEgaInformation();
}

void InitScreenWriter() {
  if (CurrentVideoMode() == kMonochromeTextMode) {
    state.videoSegment = VideoHardware::kMonochromeSegment;
    state.retraceWait = 0;
  } else {
    state.videoSegment = VideoHardware::kColourSegment;
    state.retraceWait = ProbeEgaClass() ? 0 : 1;
  }
  state.targetSegment = state.videoSegment;
  state.targetOffset = 0;
}

std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>(foreground | (background << 4));
}

void PutTextAt(std::uint8_t column, std::uint8_t row, std::uint8_t foreground,
               std::uint8_t background, const Text& text) {
  const std::string_view chars = Slice(text.View(), 0, kWidestText);
  const std::uint16_t attribute =
      static_cast<std::uint16_t>(ColorAttr(foreground, background) << 8);
  if (chars.empty()) {
    return;
  }
  auto offset =
      static_cast<std::uint16_t>(state.targetOffset + (row - 1) * kRowStride + (column - 1) * 2);
  if (state.retraceWait == 0) {
    StoreDirectly(offset, attribute, chars);
  } else {
    StoreInRetraceIntervals(offset, attribute, chars);
  }
}

}  // namespace descfix::screen
