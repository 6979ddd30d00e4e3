// The emulated screen rendered for a terminal: UTF-8 glyphs, colours and cursor sequences.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>

#include "screen/text_screen.h"

namespace descfix::screen {

// The glyph a PC text-mode adapter shows for a character code, as UTF-8: printable ASCII as
// itself, control characters and the upper half as code page 437 draws them.
std::string_view Glyph(unsigned char code);

// Room for every row of the screen with a colour change at every cell.
inline constexpr std::size_t kRenderedScreenSize = 64 * 1024;

// Whether the rows are drawn in the screen's colours, or in the terminal's own alone, as a
// user who set NO_COLOR asks.
enum class Colours { kShown, kNone };

// The terminal output that draws the given rows of the screen in place, without moving the
// visible cursor. Returns the number of bytes put into `out`.
std::size_t RenderRows(const TextScreen& screen, std::bitset<TextScreen::kRows> rows, char* out,
                       Colours colours = Colours::kShown);

// The terminal output that puts the visible cursor at column 1 of the row.
std::size_t RenderCursorAtRow(int row, char* out);

// The screen as plain text: rows 1 to the last used one, each without its trailing blanks and
// ended by a newline, every character shown by its glyph.
std::size_t RenderPlainText(const TextScreen& screen, char* out);

}  // namespace descfix::screen
