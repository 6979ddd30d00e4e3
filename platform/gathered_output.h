#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace descfix::platform {

// Bytes for a standard stream, gathered so that many small pieces cost few writes. `Write` is
// the stream's writer (process.h); `Failed` is told the system's error number of a write that
// failed, and decides what that means for the run.
template <int (*Write)(std::string_view), void (*Failed)(int)>
class GatheredOutput {
 public:
  // Every piece is far smaller than the buffer: a line's text, a glyph, a number.
  void Put(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      Flush();
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void Flush() {
    if (const int error = Write({buffer_.data(), used_}); error != 0) {
      Failed(error);
    }
    used_ = 0;
  }

 private:
  std::array<char, 8192> buffer_;
  std::size_t used_ = 0;
};

}  // namespace descfix::platform
