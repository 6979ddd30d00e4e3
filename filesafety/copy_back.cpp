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
// added at `appendedAt` and after, moved down to follow it, all through the one open list. False,
// with the failure pending and its check point in `failedAt`, where a file operation failed.
bool RestoreWithAppended(BlockFile& list, Backup& backup, std::uint64_t appendedAt,
                         CodeLocation& failedAt) {
  BlockFile original;
  ReadAgain(original, backup.file);
  if (dos::PendingIoError() != 0) {
    failedAt = kAfterRewindBackup;
    return false;
  }
  dos::SeekBlockFile(list, 0);
  if (dos::PendingIoError() != 0) {
    failedAt = kAfterRewindListToRestore;
    return false;
  }
  const bool whole = CopyBlocks(original, list, failedAt);
  if (dos::PendingIoError() != 0) {
    return false;
  }
  dos::CloseBlockFile(original);
  const bool moved = whole && dos::MoveBlocksDown(list, appendedAt, backup.list.size);
  if (dos::PendingIoError() != 0) {
    failedAt = kAfterMovingAppended;
  }
  return moved;
}

// The failure pending now, taken, for the report that ends the run once the list is whole.
RunTimeError TakeFailure(CodeLocation where) {
  const RunTimeError failure{dos::PendingIoError(), where, dos::IoErrorCause()};
  dos::TakeIoError();
  return failure;
}

// A rewrite in place that failed: the file is left as it stands, and closed, with whatever the
// close says taken too, since the failure before it is the one reported.
void Abandon(BlockFile& rewritten) {
  dos::LeaveAsItStands(rewritten);
  dos::CloseBlockFile(rewritten);
  dos::TakeIoError();
}

// Written in place, the list still has the room its own text took: it is rewritten once more,
// from the backup's open file, and synced. Where that fails too, it is left as it stands, for the
// next run to finish from its backup and the journal beside it; the failure is taken, as the one
// that ended the copy back is reported.
CopyResult RestoreFromBackup(const ListFile& list, Backup& backup) {
  BlockFile own;
  if (dos::RewriteBlockFile(own, list.file) != dos::Locked::kYes || dos::TakeIoError() != 0) {
    return CopyTargetNotCreated;
  }
  BlockFile original;
  ReadAgain(original, backup.file);
  CodeLocation failedAt{};
  const bool whole = dos::PendingIoError() == 0 && CopyBlocks(original, own, failedAt);
  const CopyResult restored = whole ? Kept(dos::SyncContents(own)) : CopyShortWrite;
  if (dos::PendingIoError() != 0 || restored != CopyDone) {
    dos::TakeIoError();
    dos::CloseBlockFile(original);
    dos::TakeIoError();
    Abandon(own);
    return restored == CopyDone ? CopyShortWrite : restored;
  }
  dos::CloseBlockFile(original);
  dos::CloseBlockFile(own);
  StopOnIoError(kAfterRestoredClose);
  return CopyDone;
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

// A file operation of the copy back failed: the list is given its own text back from the backup
// before the failure is reported.
CopiedBack StoppedBy(const RunTimeError& failure, RunTimeError& reported, BlockFile& out,
                     const ListFile& list, Backup& backup) {
  reported = failure;
  Abandon(out);
  return RestoreFromBackup(list, backup) == CopyDone ? CopiedBack::kRestored : CopiedBack::kFailed;
}

// The converted text over the list through `out`, from its start; false where a file operation
// failed, with the failure taken into `failure`.
bool CopyConverted(const BlockFile& converted, BlockFile& out, bool room, CopyResult& copied,
                   RunTimeError& failure) {
  BlockFile source;
  ReadAgain(source, converted);
  if (dos::PendingIoError() != 0) {
    failure = TakeFailure(kAfterRewind);
    return false;
  }
  CodeLocation failedAt{};
  copied = room && CopyBlocks(source, out, failedAt) ? CopyDone : CopyShortWrite;
  if (dos::PendingIoError() != 0) {
    failure = TakeFailure(failedAt);
    dos::CloseBlockFile(source);
    dos::TakeIoError();
    return false;
  }
  dos::CloseBlockFile(source);
  if (dos::PendingIoError() != 0) {
    failure = TakeFailure(kAfterCloseConvertedCopy);
    return false;
  }
  return true;
}

}  // namespace

CopiedBack CopyBack(const BlockFile& converted, std::uint64_t convertedSize, const ListFile& list,
                    Backup& backup, RunTimeError& failure) {
  if (!list.StillNamed()) {
    return CopiedBack::kChanged;
  }
  BlockFile out;
  if (dos::RewriteBlockFile(out, list.file) == dos::Locked::kByAnother) {
    return CopiedBack::kChanged;
  }
  if (dos::TakeIoError() != 0) {
    return CopiedBack::kNotWritten;
  }
  const bool writersKeptOut = dos::KeepOutWriters(out);
  // What another appends meanwhile then lands behind the converted text, where it is found.
  const bool room = convertedSize <= backup.list.size || dos::ExtendBlockFile(out, convertedSize);
  if (dos::PendingIoError() != 0) {
    return StoppedBy(TakeFailure(kAfterExtend), failure, out, list, backup);
  }
  const std::uint64_t end = std::max(convertedSize, backup.list.size);
  CopyResult copied = CopyDone;
  RunTimeError stopped{};
  if (!CopyConverted(converted, out, room, copied, stopped)) {
    return StoppedBy(stopped, failure, out, list, backup);
  }
  const bool changed = copied == CopyDone && (LengthNow(out) > end || !dos::WritersKeptOut(out));
  if (changed) {
    CodeLocation failedAt{};
    copied = RestoreWithAppended(out, backup, end, failedAt) ? CopyDone : CopyShortWrite;
    if (dos::PendingIoError() != 0) {
      return StoppedBy(TakeFailure(failedAt), failure, out, list, backup);
    }
  }
  const bool renamedAway = copied == CopyDone && !changed && !list.StillNamed();
  if (copied == CopyDone) {
    // Rewritten where it stands, the list keeps its directory entry: only its bytes need the disk.
    copied = Kept(dos::SyncContents(out));
    if (copied == CopyNotSynced) {
      return StoppedBy({dos::IoCodeFor(dos::LastFailure(), dos::IoAction::kWrite),
                        kAfterSyncList,
                        {dos::LastFailure(), out.Underlying().name}},
                       failure, out, list, backup);
    }
  }
  const bool overwritten =
      copied == CopyDone && !changed &&
      (renamedAway || (!writersKeptOut && !HoldsWhatWasWritten(list, converted)) ||
       !list.StillNamed());
  if (copied != CopyDone) {
    Abandon(out);
    return RestoreFromBackup(list, backup) == CopyDone ? CopiedBack::kRestored
                                                       : CopiedBack::kFailed;
  }
  dos::CloseBlockFile(out);
  StopOnIoError(kAfterListClose);
  if (overwritten) {
    return CopiedBack::kOverwritten;
  }
  return changed ? CopiedBack::kChanged : CopiedBack::kConverted;
}

}  // namespace descfix
