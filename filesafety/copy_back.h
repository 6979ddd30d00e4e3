// The copy back of the converted text over the list, which restores the list where it cannot
// finish.
#pragma once

#include <cstdint>

#include "dos/file_services.h"
#include "filesafety/backup.h"

namespace descfix {

enum class CopiedBack {
  // The list holds the converted text, on the disk.
  kConverted,
  // The list holds its own text, whole: another wrote to it meanwhile, held it open to write, or
  // gave its name to another file before a byte of it was written; it holds its own text again,
  // with what was added at its end, where it had been written already.
  kChanged,
  // The converted text did not fit: the list holds its own text again, from its backup.
  kRestored,
  // The list could not be rewritten, nor given its own text again.
  kFailed,
  // The converted text was written whole, but is not what the list holds now or its name no
  // longer leads to it: another process wrote it after the run did, where no writer could be
  // kept out, or renamed another file over it. The list is left as it is.
  kOverwritten,
};

// Copies the converted text, the whole of `converted` from its start, `convertedSize` bytes, over
// the list, through its open file, whose backup is `backup`. A failed read or write ends the run
// with the run-time error report instead of returning.
CopiedBack CopyBack(const dos::BlockFile& converted, std::uint64_t convertedSize,
                    const ListFile& list, Backup& backup);

}  // namespace descfix
