#pragma once

#include <span>

namespace descfix {

// Checks each list, in the order given, and writes nothing at all: standard output gets a unified
// diff of what a conversion would change, as `diff -u` prints one, and each list's screen shows
// how many lines would be rewritten. Ends with status 0 when no line of any list would be
// rewritten, 1 when some would, and 2 at the first list that cannot be checked.
[[noreturn]] void CheckLists(std::span<const char* const> lists);

}  // namespace descfix
