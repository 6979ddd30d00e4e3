#pragma once

#include <cstdint>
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
};

// Runs the built descfix with the arguments in `directory`, with no standard input and both
// output streams captured in files outside that directory.
ProgramResult RunDescfix(const std::vector<std::string>& arguments, const std::string& directory,
                         const RunOptions& options = {});

// The plain screen that descfix writes to standard error when it is not a terminal: row r is
// line r, and the rows after the last given one are left out.
std::string PlainScreen(const std::map<int, std::string>& rows);

// The names in a directory, sorted.
std::vector<std::string> DirectoryEntries(const std::string& directory);

}  // namespace descfix::testing
