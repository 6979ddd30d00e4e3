// The safe points, where a stop is acted on and a due redraw is made.
#pragma once

namespace descfix::system {

// Called by the file services and the clock, at points where the program may be stopped
// or the console redrawn: a stop (Ctrl-C, a termination) is acted on here, and a due redraw of the
// live screen is made. A run reaches one at least at every buffer of the list and every reading of
// the alert's clock, so neither waits long; the character stores, many to a line, do without.
void AtSafePoint();

// The redraw that a safe point makes when one is due: the console's, which the program sets as it
// starts the screen (program/program.cpp).
void SetRedrawAtSafePoints(void (*redraw)());

}  // namespace descfix::system
