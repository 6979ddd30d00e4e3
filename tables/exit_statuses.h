// Every exit status of the program; a stop signal ends the process by that signal instead.
#pragma once

#include <cstdint>

namespace descfix {

// Every list was converted, or no list was named.
inline constexpr std::uint8_t kSuccessStatus = 0;
// A list was refused, or the whole run before anything was touched.
inline constexpr std::uint8_t kRefusedStatus = 1;
// An option that is not known.
inline constexpr std::uint8_t kCommandLineErrorStatus = 2;
// A run-time error ends with its code: a failed file operation's, 2 to 162 (dos/io_error.h), or
// the run time's own for a request for memory that cannot be met.
inline constexpr std::uint16_t kOutOfMemoryCode = 203;
// Ctrl-C.
inline constexpr std::uint8_t kInterruptedStatus = 255;

// The check: no byte of any list would change; some byte would; a list could not be checked.
inline constexpr std::uint8_t kNothingToChangeStatus = 0;
inline constexpr std::uint8_t kSomethingToChangeStatus = 1;
inline constexpr std::uint8_t kNotCheckedStatus = 2;

}  // namespace descfix
