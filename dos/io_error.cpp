#include "dos/io_error.h"

namespace descfix::dos {

namespace detail {
std::uint16_t pendingIoError = 0;
}  // namespace detail

void RecordIoError(std::uint16_t code) {
  detail::pendingIoError = code;
}

std::uint16_t TakeIoError() {
  const std::uint16_t code = detail::pendingIoError;
  detail::pendingIoError = 0;
  return code;
}

}  // namespace descfix::dos
