// The console on which the emulated screen is shown, on standard error.
#pragma once

namespace descfix::screen {

// The console on which the emulated screen is shown, on standard error. On a terminal the screen
// is drawn live, at most about 20 times a second; anywhere else nothing is drawn until the end,
// when the screen's content is written out as plain text. A screen that is not `shown` is kept
// as ever, and nothing of it is drawn or written.
void StartConsole(bool shown);

// Every cell becomes a blank in the console's text colour and the cursor goes to the top-left
// corner, where it stays: nothing in the program moves it.
void ClearScreen();

// Every cell of the row becomes a blank in the console's text colour: a message taken back.
void ClearRow(int row);

// What the program puts into the screen only when the screen is to be seen, rather than each time
// it changes (a count that changes with every line): `write` is called before each draw and
// before the screen is written out as plain text; nullptr for nothing.
void SetDeferredScreenWrite(void (*write)());

// Draws what changed on the screen when a redraw is due; called at safe points.
void RefreshConsole();

// Draws whatever is not drawn yet, before anything else is written at the cursor.
void ShowFinalScreen();

// The screen as it stands is shown for good, so that another can follow it: drawn on a terminal,
// written out as plain text elsewhere.
void CompleteScreen();

// Ends the console's part in the program: on a terminal the cursor goes below the last used
// row; elsewhere the screen is written out as plain text.
void CloseConsole();

// One audible bell, on a terminal only.
void RingTerminalBell();

}  // namespace descfix::screen
