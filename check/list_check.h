// The check (--check): what a conversion would change in each list, told and changed nowhere.
#pragma once

#include <cstdint>
#include <span>

#include "run_end/run_summary.h"

namespace descfix {

// Checks each list, in the order given, and changes no file: standard output gets a
// unified diff of what a conversion would change (list_diff.h), and each list's screen shows how
// many lines would be rewritten. A list that cannot be checked is refused on its screen and the
// rest are checked; each is added to `summary`. Returns the status the run ends with: 0 when no
// byte of any list would change, 1 when one would, and 2 when a list could not be checked.
std::uint8_t CheckLists(std::span<const char* const> lists, RunSummary& summary);

}  // namespace descfix
