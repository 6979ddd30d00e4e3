// Where each system's notice of a stop, from a signal handler or another thread, becomes the run's.
#pragma once

#include "system/interruption.h"

namespace descfix::system {

// Where the operating system's notice of a stop becomes the run's: safe in a signal handler and
// on another thread. Only the first stop counts.
void MarkStop(Stop stop);

// The operating system's own part of CatchStops: its notices stay caught until the process ends.
void CatchStopNotices();

}  // namespace descfix::system
