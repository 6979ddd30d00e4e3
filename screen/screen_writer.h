// The positioned screen writer of the program's design, kept whole as it gives it, the state that
// only its tests read (ScreenWriter) with the rest: it puts the run's messages on the emulated
// screen.
#pragma once

#include <cstdint>

#include "support/text.h"

namespace descfix::screen {

// Set once by InitScreenWriter and only read afterwards.
struct ScreenWriterState {
  std::uint16_t videoSegment = 0;
  std::uint16_t targetSegment = 0;
  std::uint16_t targetOffset = 0;
  // Every cell store waits for the display's retrace, so that it does not show as snow.
  std::uint8_t retraceWait = 0;
};

const ScreenWriterState& ScreenWriter();

// Chooses the video memory from the current video mode, and the retrace wait for colour
// adapters older than the EGA.
void InitScreenWriter();

// True when the video BIOS answers any of three EGA/VGA-class probes.
bool ProbeEgaClass();

// Every message of the program is bright white on black.
inline constexpr std::uint8_t kMessageForeground = 15;
inline constexpr std::uint8_t kMessageBackground = 0;

std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background);

// Writes at most the first 80 characters of the text into consecutive cells from the column and
// row on, going on at the start of the next row past column 80. The cursor does not move, and
// no character has a special meaning.
void PutTextAt(std::uint8_t column, std::uint8_t row, std::uint8_t foreground,
               std::uint8_t background, const Text& text);

// PutTextAt in the colours of every message.
inline void ShowMessage(std::uint8_t column, std::uint8_t row, const Text& text) {
  PutTextAt(column, row, kMessageForeground, kMessageBackground, text);
}

}  // namespace descfix::screen
