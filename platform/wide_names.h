#pragma once

#include <array>
#include <cstddef>

#include "platform/path_name.h"

namespace descfix::platform {

// A name as the program holds it (UTF-8) turned into Windows' wide characters, in storage of its
// own. A name that is not UTF-8 or does not fit is not valid, and names no file.
class WideName {
 public:
  explicit WideName(const char* name);

  bool Valid() const { return valid_; }
  const wchar_t* Get() const { return chars_.data(); }

 private:
  std::array<wchar_t, PathName::kLimit + 1> chars_{};
  bool valid_ = false;
};

// The wide name as UTF-8 in `out`, which has room for `size` bytes with the NUL; the number of
// bytes without the NUL, or 0 when it does not fit.
std::size_t NarrowName(const wchar_t* name, char* out, std::size_t size);

}  // namespace descfix::platform
