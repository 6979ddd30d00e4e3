#pragma once

#include <string_view>

namespace descfix {

inline constexpr const char* kTemporaryFileName = "DESCFIX.$$$";
// Where the temporary file lies: the current directory.
inline constexpr const char* kTemporaryFileDirectory = ".";

// The whole run over the list named by `argument` (empty when there is none): backup, conversion
// into the temporary file, copy back and the messages on the screen. Never returns: every end
// goes through the single exit path.
[[noreturn]] void RunConversion(std::string_view argument);

}  // namespace descfix
