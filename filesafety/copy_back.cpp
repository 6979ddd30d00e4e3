// The copy back over the list, compared as it is read back, restored from the backup on a failure.
#include "filesafety/copy_back.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "dos/io_error.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/run_end.h"
#include "tables/check_points.h"

namespace descfix {
namespace {

using namespace check_point::copy_back;

using dos::BlockFile;
using system::FileSystem;

// The list's length as it stands, or 0 when it cannot be told.
std::uint64_t LengthNow(const BlockFile& list) {
  FileSystem::Status status;
  return dos::LookAtOpenFile(list.Underlying(), status) ? status.size : 0;
}

// `written`, read again from its start through an open file of its own: a FUSE file system such
// as fusefat gives back what was written only to another open file than the one that wrote it.
void ReadAgain(BlockFile& reader, const BlockFile& written) {
  dos::ReopenBlockFile(reader, written.Underlying(), FileSystem::Access::kRead);
}

// Gives the list its own text again, from the backup's open file, and then the bytes that another
// added at `appendedAt` and after, moved down to follow it, all through the one open list.
bool RestoreWithAppended(BlockFile& list, Backup& backup, std::uint64_t appendedAt) {
  BlockFile original;
  ReadAgain(original, backup.file);
  StopOnIoError(kAfterRewindBackup);
  dos::SeekBlockFile(list, 0);
  StopOnIoError(kAfterRewindListToRestore);
  const bool whole = CopyBlocks(original, list);
  dos::CloseBlockFile(original);
  const bool moved = whole && dos::MoveBlocksDown(list, appendedAt, backup.list.size);
  StopOnIoError(kAfterMovingAppended);
  return moved;
}

// Written in place, the list still has the room its own text took: it is rewritten once more,
// from the backup's open file.
CopyResult RestoreFromBackup(const ListFile& list, Backup& backup) {
  BlockFile own;
  if (dos::RewriteBlockFile(own, list.file) != dos::Locked::kYes || dos::TakeIoError() != 0) {
    return CopyTargetNotCreated;
  }
  BlockFile original;
  ReadAgain(original, backup.file);
  StopOnIoError(kAfterRewindBackupToRestore);
  const bool whole = CopyBlocks(original, own);
  dos::CloseBlockFile(original);
  CopyResult restored = whole ? Kept(dos::SyncContents(own)) : CopyShortWrite;
  dos::CloseBlockFile(own);
  StopOnIoError(kAfterRestoredClose);
  return restored;
}

// Whether `list` holds, from where it stands to its end, exactly the bytes of `converted`.
bool SameBytes(BlockFile& list, BlockFile& converted) {
  std::array<char, kCopyBlockSize> held;
  std::array<char, kCopyBlockSize> written;
  for (;;) {
    const std::size_t expected = dos::ReadBlock(converted, written.data(), written.size());
    std::size_t got = 0;
    while (got < expected) {
      const std::size_t delivered = dos::ReadBlock(list, held.data() + got, expected - got);
      if (delivered == 0) {
        break;
      }
      got += delivered;
    }
    const bool listEnds = expected != 0 || dos::ReadBlock(list, held.data(), held.size()) == 0;
    StopOnIoError(kAfterReadToCompare);
    if (got != expected || !listEnds || std::memcmp(held.data(), written.data(), expected) != 0) {
      return false;
    }
    if (expected == 0) {
      return true;
    }
  }
}

// Where no writer could be kept out, one may have written after the run's last write: what the
// list holds is read back, through an open file of its own, and compared with what was written.
bool HoldsWhatWasWritten(const ListFile& opened, const BlockFile& converted) {
  BlockFile list;
  BlockFile written;
  dos::ReopenBlockFile(list, opened.file, FileSystem::Access::kRead);
  ReadAgain(written, converted);
  StopOnIoError(kAfterRewindToCompare);
  const bool same = SameBytes(list, written);
  dos::CloseBlockFile(written);
  dos::CloseBlockFile(list);
  StopOnIoError(kAfterCloseCompared);
  return same;
}

}  // namespace

CopiedBack CopyBack(const BlockFile& converted, std::uint64_t convertedSize, const ListFile& list,
                    Backup& backup) {
  if (!list.StillNamed()) {
    return CopiedBack::kChanged;
  }
  BlockFile out;
  if (dos::RewriteBlockFile(out, list.file) == dos::Locked::kByAnother) {
    return CopiedBack::kChanged;
  }
  if (dos::TakeIoError() != 0) {
    return CopiedBack::kFailed;
  }
  const bool writersKeptOut = dos::KeepOutWriters(out);
  // What another appends meanwhile then lands behind the converted text, where it is found.
  const bool room = convertedSize <= backup.list.size || dos::ExtendBlockFile(out, convertedSize);
  StopOnIoError(kAfterExtend);
  const std::uint64_t end = std::max(convertedSize, backup.list.size);
  BlockFile source;
  ReadAgain(source, converted);
  StopOnIoError(kAfterRewind);
  CopyResult copied = room && CopyBlocks(source, out) ? CopyDone : CopyShortWrite;
  dos::CloseBlockFile(source);
  StopOnIoError(kAfterCloseConvertedCopy);
  const bool changed = copied == CopyDone && (LengthNow(out) > end || !dos::WritersKeptOut(out));
  if (changed) {
    copied = RestoreWithAppended(out, backup, end) ? CopyDone : CopyShortWrite;
  }
  const bool renamedAway = copied == CopyDone && !changed && !list.StillNamed();
  if (copied == CopyDone) {
    // Rewritten where it stands, the list keeps its directory entry: only its bytes need the disk.
    copied = Kept(dos::SyncContents(out));
  }
  const bool overwritten =
      copied == CopyDone && !changed &&
      (renamedAway || (!writersKeptOut && !HoldsWhatWasWritten(list, converted)) ||
       !list.StillNamed());
  dos::CloseBlockFile(out);
  StopOnIoError(kAfterListClose);
  if (copied == CopyDone) {
    if (overwritten) {
      return CopiedBack::kOverwritten;
    }
    return changed ? CopiedBack::kChanged : CopiedBack::kConverted;
  }
  if (copied == CopyShortWrite && RestoreFromBackup(list, backup) == CopyDone) {
    return CopiedBack::kRestored;
  }
  return CopiedBack::kFailed;
}

}  // namespace descfix
