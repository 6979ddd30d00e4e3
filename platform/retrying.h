#pragma once

#include <cerrno>

namespace descfix::platform {

// Makes a system call again for as long as a signal interrupts it: an interruption is never a
// failure. `call` returns the system call's result, negative on failure with errno set.
template <typename Call>
auto Retrying(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace descfix::platform
