// The run's own files, which are not the list: the locks that keep two runs apart, DESCFIX.$$$ in
// the current directory, and the list's journal beside it with the backup's copies in the making
// it names. What this unit guarantees of them:
//
// - The locks are taken before anything is made for a list and given up with its end; a run that
//   finds one held by another run touches nothing of that run's, and only a run of the same
//   account can hold them (the journal's own lock keeps runs of two accounts apart).
// - DESCFIX.$$$ holds nothing a run needs once the list is whole: it is made anew over whatever
//   stands at its name, never through a link, and removed through the file the run wrote at
//   every end; one that a cut leaves is removed by the next run before any list.
// - The journal is made private, at a name that must be free, and locked before a byte is in it;
//   it is sealed, synced, before the list's first write, and removed at every end where the list
//   is whole. One that an unfinished run left is removed, with the copies it names, only once the
//   list holds what it recorded.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/list_survey.h"
#include "dos/file_services.h"
#include "dos/text_file.h"
#include "filesafety/backup.h"
#include "filesafety/journal.h"
#include "run_end/refusal.h"

namespace descfix {

inline constexpr const char* kTemporaryFileName = "DESCFIX.$$$";
// Where the temporary file lies: the current directory.
inline constexpr const char* kTemporaryFileDirectory = ".";

// Two runs must never interleave: one on the same list, from any directory, or one that would
// share the temporary file's name in this directory. The list is opened here, as the one open
// file the run uses from then on, and locked with a lock of the run's account alone. The message
// that refuses the list when another run or program holds one of them, or when its name no longer
// leads to the file it led to at the first look; empty once both are held.
Refusal HoldTheRunsLocks(ListFile& list, dos::File& temporaryName);
void ReleaseTheRunsLocks(ListFile& list, dos::File& temporaryName);

// DESCFIX.$$$ made for the list's conversion; it goes at every end until the copy back begins.
void CreateTemporary(dos::TextOutput& temporary);
// Removed through the file the run wrote, whatever another has put at its name meanwhile.
void DeleteTemporary(dos::TextOutput& temporary);
// The last close of the removed file, where the file system frees its blocks.
void CloseRemovedTemporary(dos::TextOutput& temporary);
void RemoveTemporary(dos::TextOutput& temporary);

// The message that refuses a list beside which an unfinished run left a journal that this run may
// not finish: the list, its backup or the journal changed since, or the journal is not one a run
// of this account or of the list's owner wrote. Nothing is touched.
Refusal ChangedAfterAnUnfinishedRun(int reason = 0);

// The journal as this run begins it, before the list's backup: the list as found. The message
// that refuses the list when it cannot be made; empty once it is.
Refusal BeginJournal(Journal& journal, const ListFile& list,
                     const system::FileSystem::Status& found);
// The backup, whole and on the disk, recorded in the journal, which is synced: only then may the
// list be written. The message that refuses the list when that fails; empty once it is done.
Refusal SealJournal(Journal& journal, const Backup& backup, const TextEndWatch& watch);
// The journal gone, through its open file; its removal is not synced.
void RemoveJournal(Journal& journal);
// The journal that an unfinished run left, open as `journal` at `path`, removed through its open
// file with the copies in the making it names that are still files of this account or of
// `listOwner`.
void ClearJournal(const ListFile& list, const JournalRecord& record, dos::File& journal,
                  const system::PathName& path, std::uint32_t listOwner);

// The message that refuses, in a check, a list beside which an unfinished run left its journal:
// a conversion finishes that run first. Empty when none is there.
Refusal JournalFault(const ListFile& list);

// Before any list is touched: what a run cut off left at the temporary file's name in the
// current directory, where no run at work holds it, is removed, never followed. Each list's
// journal and backup make its converted text again, so it holds nothing a run needs; but where
// one of the `lists` is that file, it is left, and that list refused. A directory there ends the
// run with the run-time error of a file that cannot be made.
void ClearLeftTemporaryFile(std::span<const char* const> lists);

// What stands at the temporary file's name in the current directory, where no run at work holds
// it: nothing, what a run can make its temporary file over, or a directory, over which it cannot.
enum class Leftover { kNone, kReplaceable, kDirectory };
Leftover LeftTemporaryFile();

// For a check that foresees a conversion's refusals: the message that a conversion in this
// directory would refuse the whole run with, for its temporary file; empty when none.
Refusal TemporaryFileFault();

// Refuses the run, before any list is touched, when the current directory cannot take the
// temporary file: one the process may not write, or on a read-only file system. Nothing is
// written there to find it out.
void RefuseCurrentDirectoryWithoutRoom();

}  // namespace descfix
