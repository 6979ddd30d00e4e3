// The copy back of the converted text over the list, which restores the list where it cannot
// finish.
#pragma once

#include <cstdint>

#include "dos/file_services.h"
#include "filesafety/backup.h"
#include "run_end/run_end.h"

namespace descfix {

enum class CopiedBack {
  // The list holds the converted text, on the disk.
  kConverted,
  // The list holds its own text, whole: another wrote to it meanwhile, held it open to write, or
  // gave its name to another file before a byte of it was written; it holds its own text again,
  // with what was added at its end, where it had been written already.
  kChanged,
  // The converted text did not fit, or a file operation failed: the list holds its own text
  // again, from its backup.
  kRestored,
  // The list could not be opened to be rewritten: it holds its own text, untouched.
  kNotWritten,
  // The list could not be rewritten, nor given its own text again: it is left as it stands, a
  // part of it converted, for the next run to finish from its backup and journal.
  kFailed,
  // The converted text was written whole, but is not what the list holds now or its name no
  // longer leads to it: another process wrote it after the run did, where no writer could be
  // kept out, or renamed another file over it. The list is left as it is.
  kOverwritten,
};

// Copies the converted text, the whole of `converted` from its start, `convertedSize` bytes, over
// the list, through its open file, whose backup is `backup`. Where a file operation fails on the
// way, the list is given its own text back first (kRestored, or kFailed where that fails too)
// and `failure` is the run-time error to report; its code is 0 otherwise. The list is never cut
// short of both its texts.
CopiedBack CopyBack(const dos::BlockFile& converted, std::uint64_t convertedSize,
                    const ListFile& list, Backup& backup, RunTimeError& failure);

}  // namespace descfix
