#include "filesafety/copy_file_blocks.h"

#include <array>
#include <cstddef>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "filesafety/check_points.h"
#include "filesafety/run_end.h"
#include "support/text_utilities.h"
#include "system/path_name.h"
#include "system/process.h"

namespace descfix {
namespace {

using namespace check_point::copy;

using dos::BlockFile;
using system::FileSystem;

// A failed open or create is this operation's result, not a pending error.
bool Succeeded() {
  return dos::TakeIoError() == 0;
}

// Says what it is to a sysop who finds one that a power cut left: "FILES.BAK.descfix-4242.part".
system::PathName CopyInTheMaking(std::string_view destination) {
  system::PathName copy(destination);
  copy.Append(".descfix-");
  copy.Append(IntToText(system::ProcessId()).View());
  copy.Append(".part");
  return copy;
}

// A copy in the making takes the destination's name only once it is whole on the disk, and that
// name is then on the disk too.
CopyResult PutOnDiskAs(BlockFile& to, const system::PathName& making, const char* destination,
                       bool inTheMaking) {
  if (!inTheMaking) {
    return Kept(dos::SyncToDisk(to, destination));
  }
  if (const CopyResult synced = Kept(dos::SyncContents(to)); synced != CopyDone) {
    return synced;
  }
  if (!dos::NameCopy(to, making.CString(), destination)) {
    return CopyTargetNotCreated;
  }
  return Kept(dos::SyncEntry(destination));
}

}  // namespace

CopyResult Kept(dos::Synced synced) {
  switch (synced) {
    case dos::Synced::kYes:
      return CopyDone;
    case dos::Synced::kOutOfSpace:
      return CopyShortWrite;
    case dos::Synced::kFailed:
      break;
  }
  return CopyNotSynced;
}

bool CopyBlocks(BlockFile& from, BlockFile& to) {
  std::array<char, kCopyBlockSize> block;
  std::size_t delivered;
  std::size_t taken;
  do {
    delivered = dos::ReadBlock(from, block.data(), block.size());
    StopOnIoError(kAfterRead);
    taken = dos::WriteBlock(to, block.data(), delivered);
    StopOnIoError(kAfterWrite);
  } while (delivered != 0 && taken == delivered);
  // The blocks gathered last reach the file system only now, and may not all fit.
  const bool complete = delivered == taken && dos::FlushBlocks(to);
  StopOnIoError(kAfterFlush);
  return complete;
}

CopyResult CopyFileBlocks(const char* source, const char* destination,
                          const FileSystem::Creation& creation) {
  // Creating the destination would empty the source before a byte of it was read.
  if (dos::SameFile(source, destination)) {
    return CopySameName;
  }
  BlockFile from;
  dos::OpenBlockFile(from, source, FileSystem::Access::kReadWrite);
  if (!Succeeded()) {
    return CopySourceNotOpened;
  }
  const bool inTheMaking = creation.kind == FileSystem::Creation::Kind::kCopyOf;
  const system::PathName making =
      inTheMaking ? CopyInTheMaking(destination) : system::PathName(destination);
  BlockFile to;
  dos::CreateBlockFile(to, making.CString(), creation);
  if (!Succeeded()) {
    dos::CloseBlockFile(from);
    StopOnIoError(kAfterCloseOnRefusal);
    return CopyTargetNotCreated;
  }
  const CopyResult result =
      CopyBlocks(from, to) ? PutOnDiskAs(to, making, destination, inTheMaking) : CopyShortWrite;
  dos::CloseBlockFile(from);
  StopOnIoError(kAfterSourceClose);
  dos::CloseBlockFile(to);
  StopOnIoError(kAfterDestinationClose);
  return result;
}

}  // namespace descfix
