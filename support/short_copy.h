// The short copies of up to 255 bytes that texts and text buffers are moved with.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace descfix {
namespace detail {

// Fixed-size copies, each of which the compiler turns into one load and one store; written out
// rather than looped, since a loop of copies is turned back into a call to memcpy.
template <std::size_t... Chunk>
inline void CopyChunks(char* to, const char* from, std::index_sequence<Chunk...> /*chunks*/) {
  (std::memcpy(to + 16 * Chunk, from + 16 * Chunk, 16), ...);
}

// The first and the last `Size` bytes of a run of `Size` to 2 * `Size` bytes: together, all of it.
template <std::size_t Size>
inline void CopyEnds(char* to, const char* from, std::size_t count) {
  if constexpr (Size < 16) {
    std::memcpy(to, from, Size);
    std::memcpy(to + count - Size, from + count - Size, Size);
  } else {
    CopyChunks(to, from, std::make_index_sequence<Size / 16>());
    CopyChunks(to + count - Size, from + count - Size, std::make_index_sequence<Size / 16>());
  }
}

}  // namespace detail

// The longest run that CopyShort copies by itself: a text and then some.
inline constexpr std::size_t kShortRun = 256;

// Copies `count` bytes between buffers that do not overlap. A list line or a screen row is
// copied several times on its way through, and at these lengths a call to the library's memcpy
// costs more than the copy itself.
inline void CopyShort(char* to, const char* from, std::size_t count) {
  if (count > kShortRun) {
    std::memcpy(to, from, count);
  } else if (count > 128) {
    detail::CopyEnds<128>(to, from, count);
  } else if (count > 64) {
    detail::CopyEnds<64>(to, from, count);
  } else if (count > 32) {
    detail::CopyEnds<32>(to, from, count);
  } else if (count >= 16) {
    detail::CopyEnds<16>(to, from, count);
  } else if (count >= 8) {
    detail::CopyEnds<8>(to, from, count);
  } else if (count >= 4) {
    detail::CopyEnds<4>(to, from, count);
  } else if (count != 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// The least that CopyInChunks moves.
inline constexpr std::size_t kChunkedRun = 128;

// Copies `count` bytes as whole 16-byte chunks, never fewer than kChunkedRun bytes: the bytes
// after the run, up to kChunkedRun from its start or to the end of its last chunk, are read
// from `from` and overwritten at `to`, so both buffers must have that room. Buffers that are
// copied from and to like this line after line (a text, a text file's buffer) then cost no
// branch on the length of a usual line, and each chunk is read back as it was stored, which the
// processor does without waiting for the store to complete.
inline void CopyInChunks(char* to, const char* from, std::size_t count) {
  detail::CopyChunks(to, from, std::make_index_sequence<kChunkedRun / 16>());
  for (std::size_t done = kChunkedRun; done < count; done += 16) {
    std::memcpy(to + done, from + done, 16);
  }
}

// Characters that CopyInChunks may copy from: they lie in storage that holds a whole chunked run
// from where they begin, so that reading past their end stays inside it. Only an array makes
// them, and only where it has that room: a text's storage, a text file's buffer.
class ChunkedChars {
 public:
  // The `size` characters at `offset` in `storage`, which holds at least kChunkedRun bytes from
  // `offset` on, and the characters' last 16-byte chunk whole.
  template <std::size_t Size>
  static ChunkedChars In(const std::array<char, Size>& storage, std::size_t offset,
                         std::size_t size) {
    return ChunkedChars(storage.data() + offset, size);
  }

  std::string_view View() const { return {chars_, size_}; }
  std::size_t Size() const { return size_; }
  const char* Data() const { return chars_; }
  // The first `count` characters, or all of them when there are fewer; the room stays.
  ChunkedChars First(std::size_t count) const {
    return ChunkedChars(chars_, count < size_ ? count : size_);
  }

 private:
  ChunkedChars(const char* chars, std::size_t size) : chars_(chars), size_(size) {}

  const char* chars_;
  std::size_t size_;
};

}  // namespace descfix
