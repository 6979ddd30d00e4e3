#pragma once

#include <cstdint>
#include <string_view>

namespace descfix::platform {

// Write the bytes unbuffered, in full unless the stream fails.
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

// Ends the process at once with the status; nothing buffered in the program is written.
[[noreturn]] void ExitProcess(std::uint8_t status);

}  // namespace descfix::platform
