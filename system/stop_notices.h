#pragma once

#include "system/interruption.h"

namespace descfix::system {

// Where the operating system's notice of a stop becomes the run's: safe in a signal handler and
// on another thread. Only the first stop counts.
void MarkStop(Stop stop);

// The operating system's own part of CatchStops and ReleaseStops.
void CatchStopNotices();
void ReleaseStopNotices();

}  // namespace descfix::system
