// Names turned from UTF-8 into Windows' wide characters.
#pragma once

#include <array>
#include <cstddef>

#include "system/path_name.h"

namespace descfix::system {

// A name as the program holds it (UTF-8) turned into Windows' wide characters, in storage of its
// own. A name of PathName::kLimit bytes or more is refused as too long, as Linux refuses it, so
// that a name cut to that length is refused wherever the whole one is; one that is not UTF-8
// is refused as invalid.
class WideName {
 public:
  explicit WideName(const char* name);

  // 0, or the Win32 error that refuses the name.
  int Error() const { return error_; }
  const wchar_t* Get() const { return chars_.data(); }

 private:
  std::array<wchar_t, PathName::kLimit> chars_{};
  int error_ = 0;
};

// The wide name as UTF-8 in `out`, which has room for `size` bytes with the NUL; the number of
// bytes without the NUL, or 0 when it does not fit.
std::size_t NarrowName(const wchar_t* name, char* out, std::size_t size);

}  // namespace descfix::system
