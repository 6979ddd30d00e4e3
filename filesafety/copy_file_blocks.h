#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/file_services.h"
#include "system/file_system.h"

namespace descfix {

enum CopyResult : std::uint8_t {
  CopyDone = 0,
  // The two names lead to one file; nothing was opened.
  CopySameName = 1,
  // Nothing was created.
  CopySourceNotOpened = 2,
  // Nothing was written.
  CopyTargetNotCreated = 3,
  // The destination could not take a whole block, or the disk had no room left to keep it; it
  // keeps what it took.
  CopyShortWrite = 4,
  // The destination is whole but could not be put on the disk for good: a power cut may still
  // take it.
  CopyNotSynced = 5,
};

inline constexpr std::size_t kCopyBlockSize = 2048;

// Copies what `from` holds, from where it stands to its end, into `to` and hands it all to the file
// system; true when `to` took all of it. A failed read or write ends the run with the run-time
// error report instead of returning.
bool CopyBlocks(dos::BlockFile& from, dos::BlockFile& to);

// The result of a whole copy whose last step put it on the disk, or did not.
CopyResult Kept(dos::Synced synced);

// Copies the whole of `source` over `destination`, block by block, and returns once the copy is
// on the disk. `creation` tells what the destination is to be; by default the file at that name
// is rewritten where it stands. A copy (kCopyOf) is made under a name of its own beside the
// destination and takes the destination's name once it is whole on the disk: the file there
// before stays whole until then, and is never written into. A failed read, write or close ends
// the run with the run-time error report instead of returning.
CopyResult CopyFileBlocks(const char* source, const char* destination,
                          const system::FileSystem::Creation& creation = {});

}  // namespace descfix
