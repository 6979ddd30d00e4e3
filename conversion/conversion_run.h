// The conversion of one list in place: its backup, its temporary file, its copy back, its screen.
#pragma once

#include <string_view>

#include "filesafety/backup.h"
#include "run_end/list_end.h"
#include "run_end/refusal.h"
#include "support/text.h"

namespace descfix {

// How the list's name is followed from its first look on: through a symbolic link where the list
// is named by one, as it was named; otherwise never, so that a link put at its name later is
// refused.
system::FileSystem::Links HowTheListIsNamed(const system::PathName& listPath);

// The message that refuses the list whose open file is not what the run may convert or check:
// not a regular file, or no longer the file its name leads to, or opened through a link that an
// account put there that may not lead the run to it, or one whose permission bits let nobody
// write it (on Windows, the read-only mark). Empty when it is.
Refusal OpenListFault(const ListFile& list);

// The screen cleared, with the title on it.
void ShowTitle();

// " Processing File: " and the list's name on row 8, " Processing Line: " on row 9.
void ShowProcessingRows(std::string_view listName);

// For a check: the message that a conversion would refuse the open list with before writing
// anything for it, beyond what its first look finds: the mark of an unfinished run beside it, a
// backup that would be refused; empty when none.
Refusal ForeseenRefusal(const ListFile& list);

// The run over the list named by `argument`: backup, conversion into the temporary file, copy
// back and the messages on a screen of its own. Returns once the list is converted and the
// closing notice shown, with the list and its backup added to `files`; or once it is refused,
// whole and untouched, with the alert and the message, which it returns. A list that may not be
// whole, a run-time error and a stop end the run. With `keepDate` the converted list gets its own
// modification time back, as its backup has it.
ListEnd ConvertList(const char* argument, FilesOfTheRun& files, bool keepDate);

}  // namespace descfix
