/*
 * Points the process's standard output handle at a newly emptied file, or aborts.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "testing/standard_output.h"

namespace descfix::testing {

void RedirectStandardOutput(const std::string& path) {
  // The handle stays open after success, so sharing lets others open the file meanwhile.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || !SetStdHandle(STD_OUTPUT_HANDLE, file)) {
    std::perror("cannot redirect standard output");
    std::abort();
  }
}

}  // namespace descfix::testing
