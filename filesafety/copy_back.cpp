#include "filesafety/copy_back.h"

#include <algorithm>

#include "dos/io_error.h"
#include "filesafety/check_points.h"
#include "filesafety/copy_file_blocks.h"
#include "filesafety/run_end.h"

namespace descfix {
namespace {

using namespace check_point::copy_back;

using dos::BlockFile;
using system::FileSystem;

// The list's length as it stands, or 0 when it cannot be told.
std::uint64_t LengthNow(const system::PathName& listPath) {
  FileSystem::Status status;
  return dos::InspectEntry(listPath.CString(), FileSystem::Links::kFollow, status) ? status.size
                                                                                   : 0;
}

// Gives the list its own text again, from the backup, and then the bytes that another added at
// `appendedAt` and after, moved down to follow it, all through the one open list.
bool RestoreWithAppended(BlockFile& list, const Backup& backup, std::uint64_t appendedAt) {
  BlockFile own;
  dos::OpenBlockFile(own, backup.path.CString(), FileSystem::Access::kRead);
  StopOnIoError(kAfterOpenBackup);
  dos::SeekBlockFile(list, 0);
  StopOnIoError(kAfterRewind);
  const bool whole = CopyBlocks(own, list);
  dos::CloseBlockFile(own);
  StopOnIoError(kAfterCloseBackup);
  const bool moved = whole && dos::MoveBlocksDown(list, appendedAt, backup.list.size);
  StopOnIoError(kAfterMovingAppended);
  return moved;
}

}  // namespace

CopiedBack CopyBack(BlockFile& converted, std::uint64_t convertedSize,
                    const system::PathName& listPath, const Backup& backup) {
  BlockFile list;
  if (dos::RewriteBlockFile(list, listPath.CString()) == dos::Locked::kByAnother) {
    return CopiedBack::kChanged;
  }
  if (dos::TakeIoError() != 0) {
    return CopiedBack::kFailed;
  }
  dos::KeepOutWriters(list);
  // What another appends meanwhile then lands behind the converted text, where it is found.
  const bool room = convertedSize <= backup.list.size || dos::ExtendBlockFile(list, convertedSize);
  StopOnIoError(kAfterExtend);
  const std::uint64_t end = std::max(convertedSize, backup.list.size);
  dos::SeekBlockFile(converted, 0);
  StopOnIoError(kAfterRewind);
  CopyResult copied = room && CopyBlocks(converted, list) ? CopyDone : CopyShortWrite;
  const bool changed =
      copied == CopyDone && (LengthNow(listPath) > end || !dos::WritersKeptOut(list));
  if (changed) {
    copied = RestoreWithAppended(list, backup, end) ? CopyDone : CopyShortWrite;
  }
  if (copied == CopyDone) {
    // Rewritten where it stands, the list keeps its directory entry: only its bytes need the disk.
    copied = Kept(dos::SyncContents(list));
  }
  dos::CloseBlockFile(list);
  StopOnIoError(kAfterListClose);
  if (copied == CopyDone) {
    return changed ? CopiedBack::kChanged : CopiedBack::kConverted;
  }
  // Written in place, the list still has the room its own text took.
  if (copied == CopyShortWrite &&
      CopyFileBlocks(backup.path.CString(), listPath.CString()) == CopyDone) {
    return CopiedBack::kRestored;
  }
  return CopiedBack::kFailed;
}

}  // namespace descfix
