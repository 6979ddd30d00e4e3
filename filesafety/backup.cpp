#include "filesafety/backup.h"

#include <cstdlib>

#include "filesafety/copy_file_blocks.h"
#include "filesafety/refusal.h"
#include "filesafety/run_end.h"
#include "platform/file_services.h"
#include "support/screen_writer.h"
#include "support/text_utilities.h"

namespace descfix {
platform::PathName BackupName(std::string_view listPath) {
  const std::size_t nameStart = listPath.find_last_of("/\\:") + 1;  // npos + 1 is 0
  const std::size_t dot = listPath.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  platform::PathName backup(hasExtension ? Slice(listPath, 0, dot + 1) : listPath);
  backup.Append(hasExtension ? "BAK" : ".BAK");
  return backup;
}

bool FileExists(const platform::PathName& path) {
  return platform::EntryExists(path.CString());
}

namespace {

Text Shown(std::string_view path) {
  return UpperText(Text(path));
}

// The message that refuses the two lists, or an empty one when they may be converted together.
Text Conflict(const char* first, const char* second) {
  if (platform::SameEntry(first, second)) {
    return Shown(first) + Text(" and ") + Shown(second) + Text(" are one file!");
  }
  const platform::PathName firstBackup = BackupName(first);
  const platform::PathName secondBackup = BackupName(second);
  if (platform::SameEntry(second, firstBackup.CString())) {
    return Shown(second) + Text(" is the backup of ") + Shown(first) + Text("!");
  }
  if (platform::SameEntry(first, secondBackup.CString())) {
    return Shown(first) + Text(" is the backup of ") + Shown(second) + Text("!");
  }
  if (platform::SameEntry(firstBackup.CString(), secondBackup.CString())) {
    return Shown(first) + Text(" and ") + Shown(second) + Text(" would share the backup ") +
           Shown(firstBackup.View()) + Text("!");
  }
  return Text();
}

}  // namespace

Text ConflictBetweenLists(std::span<const char* const> lists) {
  for (std::size_t first = 0; first < lists.size(); ++first) {
    for (std::size_t second = first + 1; second < lists.size(); ++second) {
      if (const Text conflict = Conflict(lists[first], lists[second]); !conflict.IsEmpty()) {
        return conflict;
      }
    }
  }
  return Text();
}

Text ListFileFault(const platform::PathName& listPath, const Text& listName) {
  if (!FileExists(listPath)) {
    return listName + Text(" Dosen't Exist!");
  }
  // A FIFO or a device would block the copy or never end it, and a directory cannot be copied.
  if (!platform::LeadsToRegularFile(listPath.CString())) {
    return listName + Text(" is not a regular file!");
  }
  return Text();
}

namespace {

using platform::FileSystem;

constexpr std::uint16_t kSegment = 0x0005;
constexpr CodeLocation kAfterListStatus{kSegment, 0x0010};
constexpr CodeLocation kAfterGrowingTheFiles{kSegment, 0x0050};
// The run time's own code for a request for memory that cannot be met.
constexpr std::uint16_t kOutOfMemoryCode = 203;

}  // namespace

bool MakeBackup(const platform::PathName& listPath, const Text& listName, Backup& backup) {
  backup.path = BackupName(listPath.View());
  ShowMessage(
      2, 6,
      Text(" Making Backup: ") + listName + Text(" --> ") + UpperText(Text(backup.path.View())));
  // Taken before the copy, so that a change while it runs is a change since the backup.
  platform::InspectFile(listPath.CString(), backup.list);
  StopOnIoError(kAfterListStatus);
  const FileSystem::Creation copy{FileSystem::Creation::Kind::kCopyOf, backup.list};
  FileSystem::Status made;
  if (CopyFileBlocks(listPath.CString(), backup.path.CString(), copy) != CopyDone ||
      !platform::InspectEntry(backup.path.CString(), FileSystem::Links::kRefuse, made)) {
    return false;
  }
  backup.copy = made.identity;
  return true;
}

FilesOfTheRun::~FilesOfTheRun() {
  std::free(files_);
}

const FilesOfTheRun::File* FilesOfTheRun::Find(const char* path) const {
  FileSystem::Status status;
  if (!platform::InspectEntry(path, FileSystem::Links::kFollow, status)) {
    return nullptr;
  }
  for (std::size_t index = 0; index < count_; ++index) {
    if (files_[index].identity == status.identity) {
      return &files_[index];
    }
  }
  return nullptr;
}

Text FilesOfTheRun::ConflictWith(const char* list) const {
  const Text ListName = Shown(list);
  if (const File* const same = Find(list); same != nullptr) {
    return same->isBackup ? ListName + Text(" is the backup of ") + Shown(same->list) + Text("!")
                          : Shown(same->list) + Text(" and ") + ListName + Text(" are one file!");
  }
  const platform::PathName backupPath = BackupName(list);
  if (const File* const backup = Find(backupPath.CString()); backup != nullptr) {
    return backup->isBackup
               ? Shown(backup->list) + Text(" and ") + ListName + Text(" would share the backup ") +
                     Shown(backupPath.View()) + Text("!")
               : Shown(backup->list) + Text(" is the backup of ") + ListName + Text("!");
  }
  return Text();
}

void FilesOfTheRun::AddConverted(const char* list, const Backup& backup) {
  Add({backup.list.identity, list, false});
  Add({backup.copy, list, true});
}

void FilesOfTheRun::Add(const File& file) {
  if (count_ == room_) {
    const std::size_t room = room_ == 0 ? 64 : 2 * room_;
    File* const grown = static_cast<File*>(std::realloc(files_, room * sizeof(File)));
    if (grown == nullptr) {
      EndRun(ErrorStop{kOutOfMemoryCode, kAfterGrowingTheFiles});
    }
    files_ = grown;
    room_ = room;
  }
  files_[count_++] = file;
}

}  // namespace descfix
