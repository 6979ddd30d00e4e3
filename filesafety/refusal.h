#pragma once

#include <cstdint>

#include "support/text.h"

namespace descfix {

inline constexpr std::uint8_t kRefusedStatus = 1;

// Ends a run that cannot go on safely: the alert, then the message at column 2 of the row, then
// exit status 1.
[[noreturn]] void RefuseRun(std::uint8_t row, const Text& message);

}  // namespace descfix
