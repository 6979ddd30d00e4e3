#pragma once

namespace descfix::platform {

// Called by the platform's services at points where the program may be stopped or the console
// redrawn: a Ctrl-C is acted on here, and a due redraw of the live screen is made.
void AtSafePoint();

}  // namespace descfix::platform
