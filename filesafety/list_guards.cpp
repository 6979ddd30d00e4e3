// The list's guards on the disk: its holes, its other names, the room for its copies.
#include "filesafety/list_guards.h"

#include "dos/file_services.h"
#include "system/path_name.h"
#include "system/process.h"
#include "tables/screen_messages.h"

namespace descfix {
namespace {

using system::FileSystem;

// What an account without privilege may still take is the room: the blocks that the file system
// keeps back beyond it are not the run's to take, though root may.
bool Fits(const FileSystem::Room& room, std::uint64_t needed) {
  return room.available >= needed;
}

}  // namespace

Refusal StandingFault(const ListFile& list, const FileSystem::Status& open) {
  if (dos::HasAHole(list.file, open.size)) {
    return ListRefusal(kHasAHole);
  }
  if (open.names > 1 && system::RunsAsAdministrator()) {
    FileSystem::Status holder;
    if (!dos::InspectHolder(list.Own(), list.links, holder) || holder.owner != open.owner) {
      return ListRefusal(kOtherNamesOfAnother);
    }
  }
  return {};
}

Refusal RoomFault(const ListFile& list, const char* temporaryDirectory) {
  FileSystem::Status open;
  FileSystem::Room backupRoom;
  FileSystem::Room temporaryRoom;
  if (!dos::LookAtOpenFile(list.file, open) || !dos::RoomOn(list.Holder(), backupRoom) ||
      !dos::RoomOn(temporaryDirectory, temporaryRoom)) {
    return {};
  }
  const bool oneDisk = backupRoom.device == temporaryRoom.device;
  const bool fit = oneDisk ? Fits(backupRoom, 2 * open.size)
                           : Fits(backupRoom, open.size) && Fits(temporaryRoom, open.size);
  return fit ? Refusal() : ListRefusal(kNeedsMoreRoom);
}

}  // namespace descfix
