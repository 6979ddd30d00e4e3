// The operating system's own part of the process's end.
#pragma once

#include <cstdint>

namespace descfix::system {

// The operating system's own part of ExitProcess and ExitByStopSignal, once the file system has
// left the files still open as it promises.
[[noreturn]] void EndProcess(std::uint8_t status);
[[noreturn]] void EndProcessByStopSignal();

}  // namespace descfix::system
