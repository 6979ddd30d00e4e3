#pragma once

#include <cstddef>
#include <cstdint>

namespace descfix {

enum CopyResult : std::uint8_t {
  CopyDone = 0,
  // The two names lead to one file; nothing was opened.
  CopySameName = 1,
  // Nothing was created.
  CopySourceNotOpened = 2,
  // Nothing was written.
  CopyTargetNotCreated = 3,
  // The destination could not take a whole block and keeps what it took.
  CopyShortWrite = 4,
};

inline constexpr std::size_t kCopyBlockSize = 2048;

// Copies the whole of `source` over `destination`, block by block. A failed read, write or close
// ends the run with the run-time error report instead of returning.
CopyResult CopyFileBlocks(const char* source, const char* destination);

}  // namespace descfix
