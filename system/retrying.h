// A system call made again for as long as a signal interrupts it.
#pragma once

#include <cerrno>

#include "system/interruption.h"

namespace descfix::system {

// Makes a system call again for as long as a signal interrupts it: an interruption is never a
// failure. A stop that broke the call is acted on first, so that one that blocks cannot keep the
// run from stopping; once the stop signals are released, such a call is given up
// (GivesUpBrokenCalls). `call` returns the system call's result, negative on failure with errno
// set.
template <typename Call>
auto Retrying(Call call) {
  decltype(call()) result;
  while ((result = call()) < 0 && errno == EINTR && !GivesUpBrokenCalls()) {
    ActOnStop();
  }
  return result;
}

}  // namespace descfix::system
