// The live display on a Linux terminal: the screen drawn in place with escape sequences, the rows
// that changed at each alarm (system/redraw_timer.h).
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "screen/live_display.h"
#include "screen/terminal_rendering.h"
#include "screen/text_screen.h"
#include "system/process.h"
#include "system/redraw_timer.h"

namespace descfix::screen {
namespace {

constexpr long kRedrawIntervalMicroseconds = 50'000;

// What the terminal shows: the screen as it was last drawn.
constinit TextScreen drawn;
Colours colours = Colours::kShown;

std::bitset<TextScreen::kRows> RowsChangedSinceDrawn() {
  std::bitset<TextScreen::kRows> changed;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    changed[static_cast<std::size_t>(row - 1)] = !Screen().RowEquals(drawn, row);
  }
  return changed;
}

void DrawChanges() {
  const std::bitset<TextScreen::kRows> changed = RowsChangedSinceDrawn();
  if (changed.none()) {
    return;
  }
  static std::array<char, kRenderedScreenSize> rendered;
  system::WriteStandardError(
      {rendered.data(), RenderRows(Screen(), changed, rendered.data(), colours)});
  drawn = Screen();
}

void PutCursorBelowRow(int row) {
  char sequence[16];
  system::WriteStandardError({sequence, RenderCursorAtRow(row + 1, sequence)});
}

// A terminal that does not say what it is, or says that it takes no sequences, gets the plain
// text.
bool TakesSequences() {
  const char* const type = std::getenv("TERM");
  return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

// NO_COLOR set and not empty asks every program for no colours (no-color.org).
Colours ColoursAsked() {
  const char* const noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0' ? Colours::kNone : Colours::kShown;
}

}  // namespace

bool live_display::Start() {
  const bool live = system::StandardErrorIsATerminal() && TakesSequences();
  colours = ColoursAsked();
  if (live) {
    system::StartRedrawTimer(kRedrawIntervalMicroseconds);
  }
  return live;
}

void live_display::Clear() {
  // The terminal is now in step with the screen.
  drawn = Screen();
  system::WriteStandardError("\x1b[0m\x1b[H\x1b[2J");
}

bool live_display::RedrawDue() {
  return system::TakeDueRedraw();
}

void live_display::Draw() {
  DrawChanges();
}

void live_display::End(int lastUsedRow) {
  system::StopRedrawTimer();
  PutCursorBelowRow(lastUsedRow);
}

}  // namespace descfix::screen
