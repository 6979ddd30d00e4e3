// The alarm signal that paces the live display's redraws on Linux (screen/posix_live_display.cpp):
// the signal's handler is the system's part, the drawing the screen's.
#pragma once

namespace descfix::system {

// From now on the alarm signal comes every `intervalMicroseconds`, and each marks a redraw due;
// the first is due at once. The alarm's handling before is kept for StopRedrawTimer.
void StartRedrawTimer(long intervalMicroseconds);

// The alarm stops, and its handling before StartRedrawTimer is put back.
void StopRedrawTimer();

// True once after each alarm, and before the first: the caller then draws.
bool TakeDueRedraw();

}  // namespace descfix::system
