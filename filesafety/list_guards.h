// What refuses a list for what it is on the disk, before a byte of it is read or written: a
// hole, names that another account may have given it, too little room for its copies.
#pragma once

#include "filesafety/backup.h"
#include "run_end/refusal.h"
#include "system/file_system.h"

namespace descfix {

// The message that refuses the open list, `open` as it now stands, for what it is on the disk;
// empty when nothing does. A list with a hole before its end is no text list: a sparse file of a
// terabyte that holds no block would be read, copied and written whole. For a run with the
// administrator's rights, a list with more than one name that is not owned by the owner of the
// directory it is found in: an account that may write the directory can give it a name of a
// file of another's, which the run would rewrite, whatever the system's rule for hard links is.
Refusal StandingFault(const ListFile& list, const system::FileSystem::Status& open);

// The message that refuses the open list when its backup would not fit on its directory's disk,
// or the temporary file on the disk of `temporaryDirectory`, each the list's size (counted whole,
// though a volume may share the backup's blocks with the list), and both together where the two
// are one disk, in what an account without privilege may take: the blocks a file system keeps
// back for root stay the system's reserve. A list that grows in its conversion (lone CRs that
// become CR LF) is not counted larger: a disk that fills meanwhile is met as a full disk always
// is. Empty where they fit, or where the room cannot be told.
Refusal RoomFault(const ListFile& list, const char* temporaryDirectory);

}  // namespace descfix
