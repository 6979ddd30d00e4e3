#include "filesafety/copy_file_blocks.h"

#include <array>
#include <cstddef>

#include "filesafety/run_end.h"
#include "platform/file_services.h"
#include "platform/io_error.h"

namespace descfix {
namespace {

using platform::BlockFile;
using platform::FileSystem;

constexpr std::uint16_t kSegment = 0x0002;
constexpr CodeLocation kAfterCloseOnRefusal{kSegment, 0x0010};
constexpr CodeLocation kAfterRead{kSegment, 0x0020};
constexpr CodeLocation kAfterWrite{kSegment, 0x0030};
constexpr CodeLocation kAfterSourceClose{kSegment, 0x0040};
constexpr CodeLocation kAfterDestinationClose{kSegment, 0x0050};
constexpr CodeLocation kAfterFlush{kSegment, 0x0060};

// A failed open or create is this operation's result, not a pending error.
bool Succeeded() {
  return platform::TakeIoError() == 0;
}

}  // namespace

CopyResult Kept(platform::Synced synced) {
  switch (synced) {
    case platform::Synced::kYes:
      return CopyDone;
    case platform::Synced::kOutOfSpace:
      return CopyShortWrite;
    case platform::Synced::kFailed:
      break;
  }
  return CopyNotSynced;
}

bool CopyBlocks(BlockFile& from, BlockFile& to) {
  std::array<char, kCopyBlockSize> block;
  std::size_t delivered;
  std::size_t taken;
  do {
    delivered = platform::ReadBlock(from, block.data(), block.size());
    StopOnIoError(kAfterRead);
    taken = platform::WriteBlock(to, block.data(), delivered);
    StopOnIoError(kAfterWrite);
  } while (delivered != 0 && taken == delivered);
  // The blocks gathered last reach the file system only now, and may not all fit.
  const bool complete = delivered == taken && platform::FlushBlocks(to);
  StopOnIoError(kAfterFlush);
  return complete;
}

CopyResult CopyFileBlocks(const char* source, const char* destination,
                          const FileSystem::Creation& creation) {
  // Creating the destination would empty the source before a byte of it was read.
  if (platform::SameFile(source, destination)) {
    return CopySameName;
  }
  BlockFile from;
  platform::OpenBlockFile(from, source, FileSystem::Access::kReadWrite);
  if (!Succeeded()) {
    return CopySourceNotOpened;
  }
  BlockFile to;
  platform::CreateBlockFile(to, destination, creation);
  if (!Succeeded()) {
    platform::CloseBlockFile(from);
    StopOnIoError(kAfterCloseOnRefusal);
    return CopyTargetNotCreated;
  }
  const CopyResult result =
      CopyBlocks(from, to) ? Kept(platform::SyncToDisk(to, destination)) : CopyShortWrite;
  platform::CloseBlockFile(from);
  StopOnIoError(kAfterSourceClose);
  platform::CloseBlockFile(to);
  StopOnIoError(kAfterDestinationClose);
  return result;
}

}  // namespace descfix
