#pragma once

#include <span>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path_name.h"
#include "support/text.h"

namespace descfix {

// The list's name up to and including the last dot of its own file name, then "BAK"; a file
// name without a dot gets ".BAK". A dot in a directory name does not count.
platform::PathName BackupName(std::string_view listPath);

// True when a directory entry of any kind has exactly that name.
bool FileExists(const platform::PathName& path);

struct Backup {
  platform::PathName path;
  // The list as it was when its backup was made.
  platform::FileSystem::Status list;
};

// The message that refuses the lists when two of them would harm each other: one named twice, by
// any name; two that would share one backup, so that the second backup destroyed the first; or
// one that is another's backup. Empty when they may be converted one after the other.
Text ConflictBetweenLists(std::span<const char* const> lists);

// Returns only when the list at `listPath` exists and is a regular file, itself or through a
// symbolic link the run may follow; otherwise the run is refused, with `listName` in the message.
void RefuseUnlessListFile(const platform::PathName& listPath, const Text& listName);

// Copies the list at `listPath` to its backup name, showing `listName` in the messages. Returns
// only when the backup is complete and on the disk; otherwise the run is refused.
Backup MakeBackup(const platform::PathName& listPath, const Text& listName);

}  // namespace descfix
