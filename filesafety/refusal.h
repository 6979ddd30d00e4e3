#pragma once

#include <cstdint>

#include "filesafety/exit_statuses.h"
#include "support/text.h"

namespace descfix {

// Ends a run that cannot go on safely: the alert, then the message at column 2 of the row, then
// kRefusedStatus.
[[noreturn]] void RefuseRun(std::uint8_t row, const Text& message);

// Refuses one list while the run goes on with the next: the alert, then the message at column 2
// of the row.
void RefuseList(std::uint8_t row, const Text& message);

}  // namespace descfix
