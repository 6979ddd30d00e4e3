#pragma once

#include <cstdint>
#include <string_view>

namespace descfix::platform {

// Writes the bytes to standard output unbuffered, in full unless standard output fails.
void WriteStandardOutput(std::string_view bytes);

// Ends the process at once with the status; nothing buffered in the program is written.
[[noreturn]] void ExitProcess(std::uint8_t status);

}  // namespace descfix::platform
