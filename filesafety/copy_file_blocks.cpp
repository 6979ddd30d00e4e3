// The whole-file copy in blocks, with a refusal for each way it cannot be made.
#include "filesafety/copy_file_blocks.h"

#include <array>
#include <cstddef>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "run_end/run_end.h"
#include "system/path_name.h"
#include "system/process.h"
#include "tables/check_points.h"

namespace descfix {
namespace {

using namespace check_point::copy;

using dos::BlockFile;
using system::FileSystem;

// A failed open or create is this operation's result, not a pending error.
bool Succeeded() {
  return dos::TakeIoError() == 0;
}

// Says what it is to a sysop who finds one that a power cut left:
// "FILES.BAK.descfix-1f3a9c07.part". The random part keeps a run from meeting another's leftover,
// however process ids repeat.
system::PathName CopyInTheMaking(std::string_view destination) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  constexpr int kDigits = 8;
  char digits[kDigits];
  std::uint64_t number = system::UnpredictableNumber();
  for (char& digit : digits) {
    digit = kHexDigits[number & 0xF];
    number >>= 4;
  }
  system::PathName copy(destination);
  copy.Append(".descfix-");
  copy.Append({digits, kDigits});
  copy.Append(".part");
  return copy;
}

// A name that another took meanwhile, by chance or on purpose, is left, and another drawn.
bool CreateCopyInTheMaking(dos::BlockFile& to, system::PathName& making, const char* destination,
                           const FileSystem::Status& like) {
  constexpr int kAttempts = 16;
  const FileSystem::Creation creation{FileSystem::Creation::Kind::kCopyOf, like};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    making = CopyInTheMaking(destination);
    if (dos::CreateNewBlockFile(to, making.CString(), creation) == dos::Made::kYes) {
      return Succeeded();
    }
  }
  return false;
}

// A copy in the making takes the destination's name only once it is whole on the disk, and that
// name is then on the disk too.
CopyResult PutOnDiskAs(BlockFile& to, const system::PathName& making, const char* destination) {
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

namespace {

bool CopyThroughTheBuffer(BlockFile& from, BlockFile& to, CopyWatch* watch) {
  std::array<char, kCopyBlockSize> block;
  std::size_t delivered;
  std::size_t taken;
  do {
    delivered = dos::ReadBlock(from, block.data(), block.size());
    StopOnIoError(kAfterRead);
    if (watch != nullptr) {
      watch->See({block.data(), delivered});
    }
    taken = dos::WriteBlock(to, block.data(), delivered);
    StopOnIoError(kAfterWrite);
  } while (delivered != 0 && taken == delivered);
  // The blocks gathered last reach the file system only now, and may not all fit.
  const bool complete = delivered == taken && dos::FlushBlocks(to);
  StopOnIoError(kAfterFlush);
  return complete;
}

// Whether the system's copy left any of it for the buffer; false when it could not all fit.
bool SystemCopied(BlockFile& from, BlockFile& to, bool& rest) {
  const dos::Copied copied = dos::CopyWithinTheSystem(from, to);
  StopOnIoError(kAfterCopyWithinTheSystem);
  rest = copied == dos::Copied::kNotAvailable;
  return copied != dos::Copied::kShort;
}

// The bytes the system copied never went past the watch: it reads the whole copy, from its
// start, while its blocks are still at hand in the system's cache. The copy rather than the
// source, which another writer may have changed since the system copied it: the watch judges what
// the copy holds. Through an open file of its own, as a FUSE volume such as fusefat gives back
// what was written only to another open file than the one that wrote it.
void WatchTheCopy(const BlockFile& to, CopyWatch& watch) {
  BlockFile copy;
  dos::ReopenBlockFile(copy, to.Underlying(), FileSystem::Access::kRead);
  while (dos::RefillBlocks(copy)) {
    const std::string_view bytes = copy.Unread().View();
    if (bytes.empty()) {
      break;
    }
    watch.See(bytes);
    copy.Consume(bytes.size());
  }
  dos::CloseBlockFile(copy);
  StopOnIoError(kAfterReadToWatch);
}

// The source is copied as CopyBlocks copies it, and a watch sees every byte: as it goes through
// the buffer where the system copies none, else from a read of the copy once it is whole.
bool CopyWatched(BlockFile& from, BlockFile& to, CopyWatch* watch) {
  bool rest = false;
  if (!SystemCopied(from, to, rest)) {
    return false;
  }
  const bool noneCopied = to.HandedOver() == 0;
  if (rest && !CopyThroughTheBuffer(from, to, noneCopied ? watch : nullptr)) {
    return false;
  }
  if (watch != nullptr && !noneCopied) {
    WatchTheCopy(to, *watch);
  }
  return true;
}

}  // namespace

bool CopyBlocks(BlockFile& from, BlockFile& to) {
  return CopyWatched(from, to, nullptr);
}

CopyResult CopyFileBlocks(const dos::File& source, FileSystem::Access sourceAccess,
                          const char* destination, const FileSystem::Status& like, BlockFile& copy,
                          CopyWatch* watch) {
  BlockFile from;
  dos::ReopenBlockFile(from, source, sourceAccess);
  if (!Succeeded()) {
    return CopySourceNotOpened;
  }
  system::PathName making("");
  if (!CreateCopyInTheMaking(copy, making, destination, like)) {
    dos::CloseBlockFile(from);
    StopOnIoError(kAfterCloseOnRefusal);
    return CopyTargetNotCreated;
  }
  CopyResult result = CopyWatched(from, copy, watch) ? CopyDone : CopyShortWrite;
  if (result == CopyDone && watch != nullptr && watch->Refuses()) {
    result = CopyRefused;
  }
  if (result == CopyDone) {
    // The copy is the source as it was: its time as well, as perl -i.bak leaves the original's.
    dos::KeepModified(copy.Underlying(), like.modified);
    result = PutOnDiskAs(copy, making, destination);
  }
  dos::CloseBlockFile(from);
  StopOnIoError(kAfterSourceClose);
  if (result != CopyDone) {
    CloseCopy(copy);
  }
  return result;
}

void CloseCopy(BlockFile& copy) {
  dos::CloseBlockFile(copy);
  StopOnIoError(kAfterDestinationClose);
}

}  // namespace descfix
