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

// A name that another took meanwhile, by chance or on purpose, is left, and another drawn. The
// copy takes the source's access list with its permission bits.
bool CreateCopyInTheMaking(dos::BlockFile& to, system::PathName& making, dos::Name destination,
                           const FileSystem::Status& like, const dos::File& source,
                           CopyJournal* journal) {
  constexpr int kAttempts = 16;
  const FileSystem::Creation creation{FileSystem::Creation::Kind::kCopyOf, like, source.handle};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto randomPart = static_cast<std::uint32_t>(system::UnpredictableNumber());
    if (journal != nullptr) {
      journal->Making(randomPart);
    }
    making = CopyInTheMaking(destination.shown, randomPart);
    if (dos::CreateNewBlockFile(to, dos::NameIn(destination.at.directory, making), creation) ==
        dos::Made::kYes) {
      return Succeeded();
    }
  }
  return false;
}

// A copy in the making takes the destination's name only once it is whole on the disk, and that
// name is then on the disk too.
CopyResult PutOnDiskAs(BlockFile& to, const system::PathName& making, dos::Name destination) {
  if (const CopyResult synced = Kept(dos::SyncContents(to)); synced != CopyDone) {
    return synced;
  }
  if (!dos::NameCopy(to, dos::NameIn(destination.at.directory, making), destination)) {
    return CopyTargetNotCreated;
  }
  return Kept(dos::SyncEntry(destination));
}

}  // namespace

// Says what it is to a sysop who finds one that a power cut left. The random part keeps a run
// from meeting another's leftover, however process ids repeat.
system::PathName CopyInTheMaking(std::string_view destination, std::uint32_t randomPart) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  constexpr int kDigits = 8;
  char digits[kDigits];
  for (int digit = kDigits - 1; digit >= 0; --digit) {
    digits[digit] = kHexDigits[randomPart & 0xF];
    randomPart >>= 4;
  }
  system::PathName copy(destination);
  copy.Append(".descfix-");
  copy.Append({digits, kDigits});
  copy.Append(".part");
  return copy;
}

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

// Where a copy looks for a failed read or write. Without `failedAt` the run ends there with the
// run-time error report; with it the copy stops, the failure left pending and its check point
// in `failedAt`, so that its caller can first give a list its own text back.
class Checks {
 public:
  explicit Checks(CodeLocation* failedAt) : failedAt_(failedAt) {}
  bool Passed(CodeLocation where) const {
    if (failedAt_ == nullptr) {
      StopOnIoError(where);
      return true;
    }
    if (dos::PendingIoError() == 0) {
      return true;
    }
    *failedAt_ = where;
    return false;
  }

 private:
  CodeLocation* failedAt_;
};

bool CopyThroughTheBuffer(BlockFile& from, BlockFile& to, CopyWatch* watch, const Checks& checks) {
  std::array<char, kCopyBlockSize> block;
  std::size_t delivered;
  std::size_t taken;
  do {
    delivered = dos::ReadBlock(from, block.data(), block.size());
    if (!checks.Passed(kAfterRead)) {
      return false;
    }
    if (watch != nullptr) {
      watch->See({block.data(), delivered});
    }
    taken = dos::WriteBlock(to, block.data(), delivered);
    if (!checks.Passed(kAfterWrite)) {
      return false;
    }
  } while (delivered != 0 && taken == delivered);
  // The blocks gathered last reach the file system only now, and may not all fit.
  const bool complete = delivered == taken && dos::FlushBlocks(to);
  return checks.Passed(kAfterFlush) && complete;
}

// The bytes the system copied never went past the watch: it reads the whole copy, from its
// start, while its blocks are still at hand in the system's cache. The copy rather than the
// source, which another writer may have changed since the system copied it: the watch judges what
// the copy holds. Through an open file of its own, as a FUSE volume such as fusefat gives back
// what was written only to another open file than the one that wrote it.
void WatchTheCopy(const BlockFile& to, CopyWatch& watch) {
  dos::ReadEveryBuffer(to.Underlying(), [&](std::string_view bytes) { watch.See(bytes); });
  StopOnIoError(kAfterReadToWatch);
}

// The source is copied as CopyBlocks copies it, and a watch sees every byte: as it goes through
// the buffer where the system copies none, else from a read of the copy once it is whole. What
// the system's copy leaves goes through the buffer; a copy that could not all fit is false.
bool CopyWatched(BlockFile& from, BlockFile& to, CopyWatch* watch, const Checks& checks) {
  const dos::Copied copied = dos::CopyWithinTheSystem(from, to);
  if (!checks.Passed(kAfterCopyWithinTheSystem) || copied == dos::Copied::kShort) {
    return false;
  }
  const bool noneCopied = to.HandedOver() == 0;
  if (copied == dos::Copied::kNotAvailable &&
      !CopyThroughTheBuffer(from, to, noneCopied ? watch : nullptr, checks)) {
    return false;
  }
  if (watch != nullptr && !noneCopied) {
    WatchTheCopy(to, *watch);
  }
  return true;
}

}  // namespace

bool CopyBlocks(BlockFile& from, BlockFile& to, CodeLocation& failedAt) {
  return CopyWatched(from, to, nullptr, Checks(&failedAt));
}

CopyResult CopyFileBlocks(const dos::File& source, FileSystem::Access sourceAccess,
                          dos::Name destination, const FileSystem::Status& like, BlockFile& copy,
                          CopyWatch* watch, CopyJournal* journal) {
  BlockFile from;
  dos::ReopenBlockFile(from, source, sourceAccess);
  if (!Succeeded()) {
    return CopySourceNotOpened;
  }
  system::PathName making("");
  if (!CreateCopyInTheMaking(copy, making, destination, like, source, journal)) {
    dos::CloseBlockFile(from);
    StopOnIoError(kAfterCloseOnRefusal);
    return CopyTargetNotCreated;
  }
  CopyResult result = CopyWatched(from, copy, watch, Checks(nullptr)) ? CopyDone : CopyShortWrite;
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
