// A buffer that gathers the bytes bound for a standard stream into few writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace descfix {

// Bytes for a standard stream, gathered so that many small pieces cost few writes. `Write` is
// the stream's writer (system/process.h); `Failed` is told the system's error number of a write
// that failed, and decides what that means for the run.
template <int (*Write)(std::string_view), void (*Failed)(int), std::size_t Size = 8192>
class GatheredOutput {
 public:
  void Put(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      Flush();
    }
    // A piece as large as the buffer gains nothing from a copy into it.
    if (bytes.size() >= buffer_.size()) {
      Hand(bytes);
      return;
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void Flush() {
    Hand({buffer_.data(), used_});
    used_ = 0;
  }

 private:
  static void Hand(std::string_view bytes) {
    if (const int error = Write(bytes); error != 0) {
      Failed(error);
    }
  }

  std::array<char, Size> buffer_;
  std::size_t used_ = 0;
};

}  // namespace descfix
