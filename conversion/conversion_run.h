#pragma once

#include <string_view>

namespace descfix {

inline constexpr const char* kTemporaryFileName = "DESCFIX.$$$";
// Where the temporary file lies: the current directory.
inline constexpr const char* kTemporaryFileDirectory = ".";

// The screen cleared, with the title on it.
void ShowTitle();

// The title and the usage line, for a command line that names no list; the run then ends.
[[noreturn]] void ShowUsage();

// The run over the list named by `argument`: backup, conversion into the temporary file, copy
// back and the messages on a screen of its own. Returns once the list is converted and the
// closing notice shown; every other end goes through the single exit path.
void ConvertList(std::string_view argument);

}  // namespace descfix
