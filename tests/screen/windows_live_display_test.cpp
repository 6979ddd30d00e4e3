#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "screen/console.h"
#include "screen/text_screen.h"

namespace descfix::screen {
namespace {

CONSOLE_SCREEN_BUFFER_INFO ConsoleState(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO state{};
  GetConsoleScreenBufferInfo(console, &state);
  return state;
}

CHAR_INFO CellAt(HANDLE console, COORD at) {
  CHAR_INFO cell{};
  SMALL_RECT region{at.X, at.Y, at.X, at.Y};
  ReadConsoleOutputW(console, &cell, {1, 1}, {0, 0}, &region);
  return cell;
}

// Needs standard error to be a console: run under a terminal, or it is skipped, unless
// DESCFIX_NEEDS_CONSOLE is set, as it is where the test is run under one on purpose.
TEST(WindowsConsoleTest, DrawsTheScreenInTheConsolesOwnCells) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    ASSERT_EQ(std::getenv("DESCFIX_NEEDS_CONSOLE"), nullptr) << "standard error is not a console";
    GTEST_SKIP() << "standard error is not a console";
  }
  StartConsole(true);
  ClearScreen();
  const COORD origin = ConsoleState(console).dwCursorPosition;
  Screen().Store(0, 0x1FB0);                         // a light shade, white on blue
  Screen().Store(TextScreen::kColumns + 1, 0x4E41);  // "A", yellow on red, at 2,2
  ShowFinalScreen();
  const CHAR_INFO shade = CellAt(console, origin);
  EXPECT_EQ(shade.Char.UnicodeChar, L'\u2591');
  EXPECT_EQ(shade.Attributes, 0x1F);
  const CHAR_INFO letter =
      CellAt(console, {static_cast<SHORT>(origin.X + 1), static_cast<SHORT>(origin.Y + 1)});
  EXPECT_EQ(letter.Char.UnicodeChar, L'A');
  EXPECT_EQ(letter.Attributes, 0x4E);
  const CHAR_INFO blank =
      CellAt(console, {static_cast<SHORT>(origin.X + 79), static_cast<SHORT>(origin.Y + 24)});
  EXPECT_EQ(blank.Char.UnicodeChar, L' ');
  EXPECT_EQ(blank.Attributes, 0x07);
  // Drawing leaves the cursor where it was, so that a report written now lands on the first
  // row and stays there; the end puts the cursor below the last row used.
  EXPECT_EQ(ConsoleState(console).dwCursorPosition.Y, origin.Y);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(console, "R", 1, &written, nullptr));
  CloseConsole();
  EXPECT_EQ(CellAt(console, origin).Char.UnicodeChar, L'R');
  const COORD end = ConsoleState(console).dwCursorPosition;
  EXPECT_EQ(end.X, 0);
  EXPECT_EQ(end.Y, origin.Y + 2);
  Screen().Fill(TextScreen::kBlankCell);
}

}  // namespace
}  // namespace descfix::screen
