#pragma once

#include <cstdint>

#include "dos/file_services.h"
#include "filesafety/backup.h"
#include "system/path_name.h"

namespace descfix {

enum class CopiedBack {
  // The list holds the converted text, on the disk.
  kConverted,
  // Another wrote to the list meanwhile, or held it open to write: the list holds its own text
  // again, with what was added to it at its end.
  kChanged,
  // The converted text did not fit: the list holds its own text again, from its backup.
  kRestored,
  // The list could not be rewritten, nor given its own text again.
  kFailed,
};

// Copies the converted text, the whole of `converted` from its start, `convertedSize` bytes, over
// the list at `listPath` whose backup is `backup`. A failed read or write ends the run with the
// run-time error report instead of returning.
CopiedBack CopyBack(dos::BlockFile& converted, std::uint64_t convertedSize,
                    const system::PathName& listPath, const Backup& backup);

}  // namespace descfix
