/*
 * Reports both limits as unavailable on Windows: mounted_ stays false, and the non-empty reason_
 * makes Set() false, so the destructors have nothing to undo.
 */
#include "testing/scratch_directory.h"

namespace descfix::testing {

SmallDisk::SmallDisk(std::uint64_t /*bytes*/, const std::string& mountPoint)
    : mountPoint_(mountPoint), reason_("Windows has no small disk that a test can mount") {}

SmallDisk::~SmallDisk() = default;

FileSizeLimit::FileSizeLimit(std::uint64_t /*bytes*/)
    : reason_("Windows has no limit on the size of the files that a process writes") {}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace descfix::testing
