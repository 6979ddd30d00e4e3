// The live display in a Windows console: the screen drawn into the console's own cells.
#include <windows.h>

#include <array>
#include <cstdint>

#include "screen/live_display.h"
#include "screen/terminal_rendering.h"
#include "screen/text_screen.h"

namespace descfix::screen {
namespace {

constexpr ULONGLONG kRedrawIntervalMilliseconds = 50;

HANDLE console = nullptr;
// The console cell at which the screen's top-left corner is drawn: the top of the window at the
// start.
COORD origin{};
SHORT lastBufferRow = 0;
ULONGLONG lastDrawn = 0;
// The character that the console shows for each code, as code page 437 draws it.
std::array<wchar_t, 256> glyphs{};
std::array<CHAR_INFO, TextScreen::kCells> cells{};

void LoadGlyphs() {
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const std::string_view glyph = Glyph(static_cast<unsigned char>(code));
    MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &glyphs[code], 1);
  }
}

// The console's cells take the PC's attribute byte as it is: the same colour bits, in the same
// places.
void DrawScreen() {
  for (std::size_t cell = 0; cell < TextScreen::kCells; ++cell) {
    const int column = static_cast<int>(cell % TextScreen::kColumns) + 1;
    const int row = static_cast<int>(cell / TextScreen::kColumns) + 1;
    cells[cell].Char.UnicodeChar = glyphs[static_cast<unsigned char>(Screen().CharAt(column, row))];
    cells[cell].Attributes = Screen().AttributeAt(column, row);
  }
  SMALL_RECT region{origin.X, origin.Y, static_cast<SHORT>(origin.X + TextScreen::kColumns - 1),
                    static_cast<SHORT>(origin.Y + TextScreen::kRows - 1)};
  WriteConsoleOutputW(console, cells.data(), {TextScreen::kColumns, TextScreen::kRows}, {0, 0},
                      &region);
  lastDrawn = GetTickCount64();
}

}  // namespace

bool live_display::Start() {
  console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!GetConsoleMode(console, &mode) || !GetConsoleScreenBufferInfo(console, &information)) {
    return false;
  }
  // The whole screen is drawn inside the console's buffer, at the foot of it if need be.
  const SHORT lowestTop = static_cast<SHORT>(information.dwSize.Y - TextScreen::kRows);
  const SHORT top = information.srWindow.Top < lowestTop ? information.srWindow.Top : lowestTop;
  origin = {information.srWindow.Left, top < 0 ? SHORT{0} : top};
  lastBufferRow = static_cast<SHORT>(information.dwSize.Y - 1);
  LoadGlyphs();
  return true;
}

void live_display::Clear() {
  DrawScreen();
  SetConsoleCursorPosition(console, origin);
}

bool live_display::RedrawDue() {
  return GetTickCount64() - lastDrawn >= kRedrawIntervalMilliseconds;
}

void live_display::Draw() {
  DrawScreen();
}

// The screen was drawn for the last time before a report was written at the cursor; drawing it
// again would cover the report.
void live_display::End(int lastUsedRow) {
  // Below the last row used, or on the buffer's last row, from where the prompt scrolls it up.
  const int below = origin.Y + lastUsedRow;
  SetConsoleCursorPosition(console,
                           {0, static_cast<SHORT>(below < lastBufferRow ? below : lastBufferRow)});
}

}  // namespace descfix::screen
