#include "filesafety/backup.h"

#include "filesafety/copy_file_blocks.h"
#include "filesafety/refusal.h"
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

void RefuseUnlessListFile(const platform::PathName& listPath, const Text& listName) {
  if (!FileExists(listPath)) {
    RefuseRun(5, listName + Text(" Dosen't Exist!"));
  }
  // A FIFO or a device would block the copy or never end it, and a directory cannot be copied.
  if (!platform::LeadsToRegularFile(listPath.CString())) {
    RefuseRun(5, listName + Text(" is not a regular file!"));
  }
}

Backup MakeBackup(const platform::PathName& listPath, const Text& listName) {
  Backup backup{BackupName(listPath.View()), {}};
  ShowMessage(
      2, 6,
      Text(" Making Backup: ") + listName + Text(" --> ") + UpperText(Text(backup.path.View())));
  // Taken before the copy, so that a change while it runs is a change since the backup.
  platform::InspectEntry(listPath.CString(), platform::FileSystem::Links::kFollow, backup.list);
  // Only ever a file of its own, never a link or another name someone planted at the backup's name,
  // and no more readable than the list.
  const platform::FileSystem::Creation copy{platform::FileSystem::Creation::Kind::kCopyOf,
                                            backup.list};
  if (CopyFileBlocks(listPath.CString(), backup.path.CString(), copy) != CopyDone) {
    RefuseRun(5, Text("Error Making Backup!"));
  }
  return backup;
}

}  // namespace descfix
