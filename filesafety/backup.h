// The backup of a list before it is rewritten, and the files of a run that must not harm each
// other.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "dos/file_services.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/refusal.h"
#include "support/growing_array.h"
#include "support/text.h"
#include "system/file_system.h"
#include "system/path_name.h"

namespace descfix {

// The list's name up to and including the last dot of its own file name, then "BAK"; a file
// name without a dot gets ".BAK". A dot in a directory name does not count.
system::PathName BackupName(std::string_view listPath);

// True when a directory entry of any kind has exactly that name.
bool FileExists(const system::PathName& path);

// The list as the run opened it: its name, how the name was followed at the first look, the one
// open file that the run locks, inspects, copies, reads and rewrites from then on, and the
// directory its name is in, opened once (OpenListDirectory), through which the list and every
// file beside it (its backup, the backup's copies in the making, its journal) are reached.
struct ListFile {
  system::PathName path;
  system::FileSystem::Links links = system::FileSystem::Links::kRefuse;
  dos::File file;
  dos::Directory directory;

  // The file at `beside`, a path in the list's directory, by its name there; by the path itself
  // until the directory is open.
  dos::Name Beside(const system::PathName& beside) const { return directory.Holding(beside); }
  // The list's own name.
  dos::Name Own() const { return Beside(path); }
  // The list's directory itself, once it is open, for its room and what may be made in it.
  dos::Name Holder() const { return {directory.handle, ".", path.CString()}; }

  // Whether the name still leads to the open file, followed as it was at the first look.
  bool StillNamed() const { return dos::StillNamed(Own(), links, file); }
};

// Opens the directory the list's name is in, as its name leads there, each link on the way
// judged; false where it cannot be, with the reason in LastFailure.
bool OpenListDirectory(ListFile& list);

struct Backup {
  system::PathName path{""};
  // The list as it was when its backup was made.
  system::FileSystem::Status list;
  // The backup file made from it, and its one open file, through which alone it is read again.
  system::FileSystem::Identity copy;
  dos::BlockFile file;
};

// The lists a run has converted and the backups it has made so far, by the files they are, so
// that no later list of the run is one of them or has one of them for its backup: a name spelt
// in another case where the file system ignores case, a link that came to lead to a backup the
// run made, another mount of the same files.
class FilesOfTheRun {
 public:
  // The message that refuses the list named by `list`, when it or its backup's name is such a
  // file; empty when it may be converted.
  Refusal ConflictWith(const char* list) const;
  // The list named by `list`, an argument that lives as long as the run, is converted.
  void AddConverted(const char* list, const Backup& backup);
  // The list named by `list`, the file of that identity, is in the converted form already.
  void AddLeftAlone(const char* list, const system::FileSystem::Identity& identity);

 private:
  struct File {
    system::FileSystem::Identity identity;
    // The list that was converted, or whose backup this is.
    const char* list;
    bool isBackup;
  };
  const File* Find(const char* path) const;
  void Add(const File& file);

  GrowingArray<File> files_;
};

// The lists of a run that would harm each other, two by two: one named twice, by any name; two
// that would share one backup, so that the second backup destroyed the first; or one that is
// another's backup. Each such list is refused, and the others converted all the same.
class ListConflicts {
 public:
  void Find(std::span<const char* const> lists);
  // The message that refuses the list at `place` among the same `lists`, naming the list it
  // would harm; empty when it harms none.
  Refusal Of(std::span<const char* const> lists, std::size_t place) const;

 private:
  struct Pair {
    std::size_t place;
    std::size_t other;
  };
  GrowingArray<Pair> pairs_;
};

// What refuses a list that is not a regular file, given the error of the look that found it out,
// 0 where the look itself succeeded: one that failed otherwise than by finding nothing there is
// refused with its reason.
Refusal NotARegularFile(int lookFailed);

// What refuses the list at `listPath` unless it exists and is a regular file, itself or through
// a symbolic link the run may follow; empty when it is.
Refusal ListFileFault(const system::PathName& listPath);

// The list's status in `backup.list`, taken before its backup is begun, so that a change while
// the copy runs is a change since the backup.
void LookBeforeTheBackup(const ListFile& list, Backup& backup);

// Copies the list, through its open file, to its backup name, showing `listName` on the screen,
// into `backup`, whose file is then left open (CloseBackup). kYes once the backup is complete and
// on the disk; kFailed when it could not be made, with nothing shown for that. The copy is made
// under a name of the run's own beside the backup and takes the backup's name only once it is
// whole on the disk: until then the backup before it stays whole, and nothing that stands at the
// backup's name is ever written.
// A `watch` sees the list's bytes as they are copied; a backup it refuses is not made
// (kRefused). The `journal` is told each name the copy is made at.
enum class BackupMade { kYes, kFailed, kRefused };
BackupMade MakeBackup(const ListFile& list, std::string_view listName, Backup& backup,
                      CopyWatch& watch, CopyJournal& journal);

// What refuses the list's backup in MakeBackup before it copies a byte, as far as it can be told
// without making anything: the backup's name leads to the list, or to what a backup may not
// replace (anything but a regular file that may be written and has that one name), or the
// backup's directory cannot take its copy in the making. Empty where nothing does.
Refusal BackupWouldBeRefused(const ListFile& list);

// Closes the backup's file once the list is done with: the backup is on the disk by then, and a
// failed close is told without ending the run (TellIoErrorAndGoOn).
void CloseBackup(Backup& backup);

}  // namespace descfix
