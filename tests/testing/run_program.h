#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace descfix::testing {

struct ProgramResult {
  // The exit status, or -1 when a signal ended the program.
  int status = -1;
  std::string standardOutput;
  std::string standardError;
  double seconds = 0;
};

struct RunOptions {
  // Sends SIGINT this many seconds after the start, when not 0.
  double interruptAfterSeconds = 0;
  // Sends SIGINT as soon as this holds, polled every millisecond while the program runs.
  std::function<bool()> interruptWhen;
  // Caps the size of the files the program writes, when not 0; a write past the cap fails with
  // EFBIG, as SIGXFSZ is ignored.
  std::uint64_t fileSizeLimit = 0;
};

// Runs the built descfix with the arguments in `directory`, with no standard input and both
// output streams captured in files outside that directory.
ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                         const RunOptions& options = {});

class FaultyFileSystem;

// Runs the conversion as the program's entry does, in a child of this process whose file system
// is `files`, so that a fault can be put at one exact call. Otherwise like RunDescfix.
ProgramResult RunInProcess(const std::vector<std::string>& arguments, const std::string& directory,
                           FaultyFileSystem& files);

// Row 3 of every run's screen: the title at column 2.
inline const std::string kTitleRow =
    " DESCFIX - Rewrites File list to properly wrap under ProBoard(tm)";

// The plain screen that descfix writes to standard error when it is not a terminal: row r is
// line r, and the rows after the last given one are left out.
std::string PlainScreen(const std::map<int, std::string>& rows);

// The names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& directory);

}  // namespace descfix::testing
