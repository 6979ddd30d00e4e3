#pragma once

#include <cstdint>
#include <string_view>

namespace descfix::platform {

// Write the bytes unbuffered, in full unless the stream fails.
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

// Ends the process at once with the status; nothing buffered in the program is written. A file
// being rewritten is cut at the end of what was written to it (posix_file_system.h).
[[noreturn]] void ExitProcess(std::uint8_t status);

}  // namespace descfix::platform
