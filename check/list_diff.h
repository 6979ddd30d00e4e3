// The unified diff of what a conversion would change in a list, for the check.
#pragma once

#include <string_view>

#include "dos/file_services.h"
#include "support/gathered_output.h"
#include "system/process.h"

namespace descfix {

// A write of the diff that fails ends the check at once, with status 2, and says why; where the
// reader has closed its pipe, it says nothing.
[[noreturn]] void EndWithLostDiff(int error);

// Standard output, gathered so that a diff goes out in large writes.
using DiffOutput = GatheredOutput<system::WriteStandardOutput, EndWithLostDiff, 64 * 1024>;

// Puts into `out` the unified diff of the list open as `list`, a list that converts whole, against
// what a conversion would write: both files cut into lines after each LF, as diff and patch
// count them, so that patch applied to the list makes it, byte for byte, the converted list.
// `name` heads both sides, in the C-style quotes of diff when a byte of it needs them. Nothing is
// put when a conversion would change no byte; true when it would change one.
bool PutListDiff(const dos::File& list, std::string_view name, DiffOutput& out);

}  // namespace descfix
