#pragma once

#include <string>

namespace descfix::testing {

// Sends this process's standard output to the file at `path`, for a death test whose child
// writes a report there.
void RedirectStandardOutput(const std::string& path);

}  // namespace descfix::testing
