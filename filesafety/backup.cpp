// The backup: its name, its copy, its refusals, and the check that no two lists of a run collide.
#include "filesafety/backup.h"

#include <algorithm>
#include <tuple>

#include "dos/file_services.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/refusal.h"
#include "run_end/run_end.h"
#include "screen/console.h"
#include "screen/row_text.h"
#include "screen/screen_writer.h"
#include "support/text_utilities.h"
#include "system/error_numbers.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"
#include "tables/screen_rows.h"

namespace descfix {
system::PathName BackupName(std::string_view listPath) {
  // A DOS path's separators on every system, as the backups of lists already on the disk are
  // named.
  const std::size_t nameStart = listPath.find_last_of("/\\:") + 1;  // npos + 1 is 0
  const std::size_t dot = listPath.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  system::PathName backup(hasExtension ? Slice(listPath, 0, dot + 1) : listPath);
  backup.Append(hasExtension ? "BAK" : ".BAK");
  return backup;
}

bool FileExists(const system::PathName& path) {
  return dos::EntryExists(path.CString());
}

namespace {

using namespace check_point::backup;

using screen::Name;

// The messages that refuse two lists that would harm each other, with the names as the screen
// shows them, fitted to its row.
Refusal OneFile(std::string_view first, std::string_view second) {
  return WholeRefusal(
      screen::RowText(kMessageColumn, {Name(first), {kAnd}, Name(second), {kAreOneFile}}));
}
Refusal BackupOf(std::string_view backup, std::string_view list) {
  return WholeRefusal(screen::RowText(
      kMessageColumn, {Name(backup), {kIsTheBackupOf}, Name(list), {kEndOfMessage}}));
}
Refusal SharedBackup(std::string_view first, std::string_view second, std::string_view backup) {
  return WholeRefusal(screen::RowText(
      kMessageColumn,
      {Name(first), {kAnd}, Name(second), {kWouldShareTheBackup}, Name(backup), {kEndOfMessage}}));
}

// The message that refuses the two lists, or an empty one when they may be converted together.
// Where either list is on a volume that folds case, names are compared as descfix.exe compares
// them on Windows: a name in the same directory is on that volume too.
Refusal Conflict(const char* first, const char* second) {
  const bool fold = dos::NamesFoldCase(first) || dos::NamesFoldCase(second);
  if (dos::SameEntry(first, second, fold)) {
    return OneFile(first, second);
  }
  const system::PathName firstBackup = BackupName(first);
  const system::PathName secondBackup = BackupName(second);
  if (dos::SameEntry(second, firstBackup.CString(), fold)) {
    return BackupOf(second, first);
  }
  if (dos::SameEntry(first, secondBackup.CString(), fold)) {
    return BackupOf(first, second);
  }
  if (dos::SameEntry(firstBackup.CString(), secondBackup.CString(), fold)) {
    return SharedBackup(first, second, firstBackup.View());
  }
  return {};
}

// A list's name or its backup's, keyed so that two names can be one entry only where their keys
// are equal: the file it leads to where there is one, else the directory that would hold it and
// its name.
struct EntryKey {
  bool exists = false;
  system::FileSystem::Identity identity;
  std::uint64_t nameHash = 0;
  std::uint32_t list = 0;

  bool SameKey(const EntryKey& other) const {
    return exists == other.exists && identity == other.identity && nameHash == other.nameHash;
  }
  bool operator<(const EntryKey& other) const {
    return std::tie(exists, identity.device, identity.inode, identity.inodeHigh, nameHash) <
           std::tie(other.exists, other.identity.device, other.identity.inode,
                    other.identity.inodeHigh, other.nameHash);
  }
};

// The directory and the name, the name's case folded with `fold`.
EntryKey NameKeyOf(std::string_view path, std::uint32_t list, bool fold) {
  EntryKey key;
  key.list = list;
  system::FileSystem::Status status;
  const bool ignoreCase = fold || system::kNamesIgnoreCase;
  if (dos::InspectEntry(system::DirectoryOf(path).CString(), system::FileSystem::Links::kFollow,
                        status)) {
    key.identity = status.identity;
    key.nameHash = system::NameHash(system::NameOf(path), ignoreCase);
  } else {
    key.nameHash = system::NameHash(path, ignoreCase);
  }
  return key;
}

EntryKey KeyOf(std::string_view path, std::uint32_t list) {
  const system::PathName name(path);
  system::FileSystem::Status status;
  if (dos::InspectEntry(name.CString(), system::FileSystem::Links::kFollow, status)) {
    EntryKey key;
    key.list = list;
    key.exists = true;
    key.identity = status.identity;
    return key;
  }
  return NameKeyOf(path, list, false);
}

// A name and its backup's, and where a list is on a volume that folds case (FUSE's fusefat gives
// a name in another case an identity of its own), every name in its directory case folded too:
// a list named there that does not exist yet is found as well.
bool AddKeys(GrowingArray<EntryKey>& keys, const char* path, std::uint32_t list, bool fold) {
  const system::PathName backup = BackupName(path);
  if (!keys.Add(KeyOf(path, list)) || !keys.Add(KeyOf(backup.View(), list))) {
    return false;
  }
  return !fold ||
         (keys.Add(NameKeyOf(path, list, true)) && keys.Add(NameKeyOf(backup.View(), list, true)));
}

bool AnyFoldsCase(std::span<const char* const> lists) {
  return std::any_of(lists.begin(), lists.end(),
                     [](const char* list) { return *list != '\0' && dos::NamesFoldCase(list); });
}

}  // namespace

// Keyed and sorted, so that only names that may be one entry are compared: a run over thousands
// of lists costs a few looks at each, not a look at every pair.
void ListConflicts::Find(std::span<const char* const> lists) {
  GrowingArray<EntryKey> keys;
  const bool fold = AnyFoldsCase(lists);
  for (std::uint32_t list = 0; list < lists.size(); ++list) {
    if (*lists[list] != '\0' && !AddKeys(keys, lists[list], list, fold)) {
      EndRun(RunTimeError{kOutOfMemoryCode, kAfterKeyingTheLists});
    }
  }
  EntryKey* const begin = keys.begin();
  const std::size_t count = keys.Size();
  std::sort(begin, begin + count);
  for (std::size_t run = 0; run < count;) {
    std::size_t end = run + 1;
    while (end < count && begin[end].SameKey(begin[run])) {
      ++end;
    }
    for (std::size_t a = run; a < end; ++a) {
      for (std::size_t b = a + 1; b < end; ++b) {
        const std::uint32_t first = std::min(begin[a].list, begin[b].list);
        const std::uint32_t second = std::max(begin[a].list, begin[b].list);
        if (first != second && !Conflict(lists[first], lists[second]).IsEmpty() &&
            !(pairs_.Add({first, second}) && pairs_.Add({second, first}))) {
          EndRun(RunTimeError{kOutOfMemoryCode, kAfterKeyingTheLists});
        }
      }
    }
    run = end;
  }
}

Refusal ListConflicts::Of(std::span<const char* const> lists, std::size_t place) const {
  for (const Pair& pair : pairs_) {
    if (pair.place == place) {
      return Conflict(lists[std::min(pair.place, pair.other)],
                      lists[std::max(pair.place, pair.other)]);
    }
  }
  return {};
}

Refusal NotARegularFile(int lookFailed) {
  // A link that leads nowhere, or round in a circle, leads to no regular file; any other failed
  // look is its own reason.
  if (lookFailed == 0 || lookFailed == system::error_number::kNotFound ||
      lookFailed == system::error_number::kLinkRefused) {
    return ListRefusal(kNotARegularFile);
  }
  // A link swapped in since the first look.
  if (lookFailed == system::error_number::kLinkOfAnother) {
    return ListRefusal(kThroughALinkOfAnother);
  }
  return ListRefusal(kCannotBeLookedAt, lookFailed);
}

Refusal ListFileFault(const system::PathName& listPath) {
  if (dos::ReachedThroughALinkOfAnother(listPath.CString())) {
    return ListRefusal(kThroughALinkOfAnother);
  }
  if (!FileExists(listPath)) {
    return ListRefusal(kDoesNotExist, dos::LastFailure());
  }
  // A FIFO or a device would block the copy or never end it, and a directory cannot be copied.
  dos::ForgetFailure();
  if (!dos::LeadsToRegularFile(listPath.CString())) {
    return NotARegularFile(dos::LastFailure());
  }
  // FILES.BAK backs up to itself: its backup would take the list's own name.
  if (dos::SameFile(listPath.CString(), BackupName(listPath.View()).CString())) {
    return ListRefusal(kIsItsOwnBackup);
  }
  return {};
}

using system::FileSystem;

bool OpenListDirectory(ListFile& list) {
  return dos::OpenDirectory(list.directory, system::DirectoryOf(list.path.View()).CString());
}

void LookBeforeTheBackup(const ListFile& list, Backup& backup) {
  dos::InspectOpenFile(list.file, backup.list);
  StopOnIoError(kAfterListStatus);
}

BackupMade MakeBackup(const ListFile& list, std::string_view listName, Backup& backup,
                      CopyWatch& watch, CopyJournal& journal) {
  backup.path = BackupName(list.path.View());
  screen::ShowMessage(
      kMessageColumn, kBackupRow,
      screen::RowText(kMessageColumn,
                      {{kMakingBackup}, Name(listName), {kBackupArrow}, Name(backup.path.View())}));
  // A backup at the list's own name would take that name from the list. A list that cannot be
  // rewritten gets no backup to replace the one before. A failure from here on is the reason
  // the backup fails, and the look at a backup that is not there yet is none.
  dos::ForgetFailure();
  if (dos::StillNamed(list.Beside(backup.path), FileSystem::Links::kFollow, list.file)) {
    return BackupMade::kFailed;
  }
  dos::ForgetFailure();
  switch (CopyFileBlocks(list.file, FileSystem::Access::kReadWrite, list.Beside(backup.path),
                         backup.list, backup.file, &watch, &journal)) {
    case CopyDone:
      break;
    case CopyRefused:
      // A list that is not converted gets no backup, and its screen shows none made.
      screen::ClearRow(kBackupRow);
      return BackupMade::kRefused;
    default:
      return BackupMade::kFailed;
  }
  // The copy has the backup's name by now: a failed look leaves the complete new backup.
  FileSystem::Status made;
  if (!dos::InspectEntry(list.Beside(backup.path), FileSystem::Links::kRefuse, made)) {
    CloseCopy(backup.file);
    return BackupMade::kFailed;
  }
  backup.copy = made.identity;
  return BackupMade::kYes;
}

Refusal BackupWouldBeRefused(const ListFile& list) {
  const Refusal refused = WholeRefusal(Text(kErrorMakingBackup));
  const system::PathName backup = BackupName(list.path.View());
  if (dos::StillNamed(list.Beside(backup), FileSystem::Links::kFollow, list.file)) {
    return refused;
  }
  FileSystem::Status standing;
  if (dos::InspectEntry(list.Beside(backup), FileSystem::Links::kRefuse, standing) &&
      (standing.kind != FileSystem::Kind::kRegular || (standing.permissions & 0222) == 0 ||
       standing.names != 1)) {
    return refused;
  }
  if (!dos::MayCreateIn(list.Holder())) {
    return WholeRefusal(Text(kErrorMakingBackup), dos::LastFailure());
  }
  return {};
}

void CloseBackup(Backup& backup) {
  dos::CloseBlockFile(backup.file);
  TellIoErrorAndGoOn();
}

const FilesOfTheRun::File* FilesOfTheRun::Find(const char* path) const {
  FileSystem::Status status;
  if (!dos::InspectEntry(path, FileSystem::Links::kFollow, status)) {
    return nullptr;
  }
  for (const File& file : files_) {
    if (file.identity == status.identity) {
      return &file;
    }
  }
  return nullptr;
}

Refusal FilesOfTheRun::ConflictWith(const char* list) const {
  if (const File* const same = Find(list); same != nullptr) {
    return same->isBackup ? BackupOf(list, same->list) : OneFile(same->list, list);
  }
  const system::PathName backupPath = BackupName(list);
  if (const File* const backup = Find(backupPath.CString()); backup != nullptr) {
    return backup->isBackup ? SharedBackup(backup->list, list, backupPath.View())
                            : BackupOf(backup->list, list);
  }
  return {};
}

void FilesOfTheRun::AddConverted(const char* list, const Backup& backup) {
  Add({backup.list.identity, list, false});
  Add({backup.copy, list, true});
}

void FilesOfTheRun::AddLeftAlone(const char* list, const FileSystem::Identity& identity) {
  Add({identity, list, false});
}

void FilesOfTheRun::Add(const File& file) {
  if (!files_.Add(file)) {
    EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheFiles});
  }
}

}  // namespace descfix
