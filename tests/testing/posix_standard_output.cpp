/*
 * Sends the process's standard output to a file, emptied first, and aborts on failure, as output
 * would otherwise go elsewhere unnoticed.
 */
#include "testing/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace descfix::testing {

void RedirectStandardOutput(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
    std::perror("cannot redirect standard output");
    std::abort();
  }
  close(fd);
}

}  // namespace descfix::testing
