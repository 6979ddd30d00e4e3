/*
 * Converts NUL-ended names between UTF-8 and wide characters; a count of 0 from Windows means
 * failure.
 */
#include "platform/wide_names.h"

#include <windows.h>

namespace descfix::platform {

WideName::WideName(const char* name) {
  const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, chars_.data(),
                                        static_cast<int>(chars_.size()));
  valid_ = count > 0;
  if (!valid_) {
    // A failed conversion may leave part of the name behind; Get() then gives an empty string
    // instead.
    chars_[0] = L'\0';
  }
}

std::size_t NarrowName(const wchar_t* name, char* out, std::size_t size) {
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, name, -1, out, static_cast<int>(size), nullptr, nullptr);
  // The count includes the NUL: "A.BBS" counts 6 and returns 5.
  return count > 0 ? static_cast<std::size_t>(count - 1) : 0;
}

}  // namespace descfix::platform
