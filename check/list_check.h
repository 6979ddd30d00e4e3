#pragma once

#include <span>

namespace descfix {

// Checks each list, in the order given, and changes nothing on the disk: standard output gets a
// unified diff of what a conversion would change (list_diff.h), and each list's screen shows how
// many lines would be rewritten. A list that cannot be checked is refused on its screen and the
// rest are checked. Ends with status 0 when no byte of any list would change, 1 when one would,
// and 2 when a list could not be checked.
[[noreturn]] void CheckLists(std::span<const char* const> lists);

}  // namespace descfix
