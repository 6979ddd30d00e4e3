// A UTF-8 name turned into Windows' wide characters, refused where it is too long or not UTF-8.
#include "system/wide_names.h"

#include <windows.h>

#include <cstring>

namespace descfix::system {

WideName::WideName(const char* name) {
  if (std::strlen(name) >= PathName::kLimit) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
  } else if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, chars_.data(),
                                 static_cast<int>(chars_.size())) == 0) {
    error_ = ERROR_INVALID_NAME;
  }
  if (error_ != 0) {
    chars_[0] = L'\0';
  }
}

std::size_t NarrowName(const wchar_t* name, char* out, std::size_t size) {
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, name, -1, out, static_cast<int>(size), nullptr, nullptr);
  return count > 0 ? static_cast<std::size_t>(count - 1) : 0;
}

}  // namespace descfix::system
