// A window on a list's bytes by their offset, through which the check's diff reads ahead and back,
// and on its text, up to its end mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/file_services.h"

namespace descfix {

// A list's bytes by their offset in the file, read into a large buffer. A diff reads ahead to
// find where a hunk ends, then reads the hunk again to show it: the bytes it reads again are
// still in the buffer, unless the hunk is longer than half of it, and then they are read from
// the file once more. Like the file services, it does nothing while an I/O error is pending.
class ListWindow {
 public:
  static constexpr std::size_t kSize = 1024 * 1024;

  // Reads the open file through a second handle of its own (dos::ReopenFile).
  void Open(const dos::File& list);
  void Close();

  // The bytes from `offset` on that the buffer holds, read when it holds none of them; none at
  // the end of the file or when an I/O error is pending.
  std::string_view At(std::uint64_t offset);

  // At, up to where the list's text ends (its first end mark, as the line model has it), which
  // is looked for once over the whole list however often it is asked for: every reader starts
  // at or behind the first that reaches a byte, so the bytes asked for carry on from the search.
  std::string_view TextAt(std::uint64_t offset);

  // The bytes from `offset` on are to be read again: the buffer keeps them while they fit.
  void KeepFrom(std::uint64_t offset) { kept_ = offset; }

 private:
  // The buffer is to go on at `offset`, where it ends: what it keeps moves to its front.
  void MakeRoomAt(std::uint64_t offset);
  void MoveTo(std::uint64_t offset);

  dos::File file_;
  std::array<char, kSize> buffer_;
  // The offset of the buffer's first byte, and how many it holds.
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
  std::uint64_t kept_ = 0;
  // No end mark before here; when `markFound_`, the mark is here.
  std::uint64_t searchedTo_ = 0;
  bool markFound_ = false;
};

}  // namespace descfix
