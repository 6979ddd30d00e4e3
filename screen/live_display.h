// The operating system's part of the console (console.h): a display on standard error on which
// the screen is drawn in place, where there is one.
#pragma once

namespace descfix::screen::live_display {

// True when standard error is such a display, which is then made ready to draw on.
bool Start();

// The display shows the cleared screen, with the cursor at its top-left corner.
void Clear();

// True when a redraw is due, about 20 times a second: the caller then draws. Posix takes the
// redraw that came due.
bool RedrawDue();

// Draws what changed on the screen.
void Draw();

// The cursor goes below the row, and the display is left as it is.
void End(int lastUsedRow);

}  // namespace descfix::screen::live_display
