/*
 * Forks a child that swaps two directory entries without end and sends one byte through a pipe
 * after its first swap. The constructor waits for that byte, so Swapping is settled when it
 * returns; a child that fails exits, which closes the pipe without a byte.
 */
#include "testing/name_exchanger.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace descfix::testing {

NameExchanger::NameExchanger(const std::string& directory, const char* first, const char* second,
                             bool asTheTest, const char* linkTarget) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    return;
  }
  // Taken before the fork: the child compares its parent with it, in case the test died before the
  // death signal was asked for.
  const pid_t test = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const int area = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool became =
        asTheTest || (setgroups(0, nullptr) == 0 && setresgid(kNoGroup, kNoGroup, kNoGroup) == 0 &&
                      setresuid(kNobody, kNobody, kNobody) == 0);
    // The death signal is asked for once the account is changed, which clears it.
    if (area < 0 || !became || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test ||
        (linkTarget != nullptr && symlinkat(linkTarget, area, second) != 0) ||
        Exchange(area, first, second) != 0) {
      _exit(1);
    }
    const char swapping = 1;
    if (write(ready[1], &swapping, 1) != 1) {
      _exit(1);
    }
    for (;;) {
      Exchange(area, first, second);
    }
  }
  // Must come before the read: while the test held a writing end itself, a child that failed would
  // leave the read waiting for ever.
  close(ready[1]);
  char swapping = 0;
  swapping_ = pid_ > 0 && read(ready[0], &swapping, 1) == 1;
  close(ready[0]);
}

void NameExchanger::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

int NameExchanger::Exchange(int directory, const char* first, const char* second) {
  return renameat2(directory, first, directory, second, RENAME_EXCHANGE);
}

}  // namespace descfix::testing
