// The length-counted text of up to 255 characters that the run's lines and messages are held in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/short_copy.h"

namespace descfix {

// A length-counted string of 0 to 255 single-byte characters, of any byte value, held by value.
// Storing or joining past the capacity keeps the first 255 characters and reports nothing: that
// is the contract every caller relies on, so no operation here can fail.
class Text {
 public:
  static constexpr std::size_t kCapacity = 255;

  Text() { SetLength(0); }
  Text(std::string_view chars) { Assign(chars); }  // NOLINT: texts convert from literals freely.

  // A text is copied on every list line, so a copy moves whole chunks of the characters in use
  // (see short_copy.h); the storage is one array so that a chunk may run into the length.
  Text(const Text& other) { CopyFrom(other); }
  Text& operator=(const Text& other) {
    if (this != &other) {
      CopyFrom(other);
    }
    return *this;
  }

  std::size_t Length() const { return static_cast<unsigned char>(storage_[kCapacity]); }
  bool IsEmpty() const { return Length() == 0; }
  std::string_view View() const { return {storage_.data(), Length()}; }

  // Positions count from 1, as the text utilities' positions do (CharPos); a view of the
  // characters, and a slice of it, counts from 0.
  unsigned char At(std::size_t position) const {
    return static_cast<unsigned char>(storage_[position - 1]);
  }

  void Append(std::string_view chars) {
    const std::size_t length = Length();
    const std::size_t room = kCapacity - length;
    const std::size_t taken = chars.size() < room ? chars.size() : room;
    CopyShort(storage_.data() + length, chars.data(), taken);
    SetLength(length + taken);
  }
  friend Text operator+(Text left, const Text& right) {
    left.Append(right.View());
    return left;
  }
  friend bool operator==(const Text& left, const Text& right) {
    return left.View() == right.View();
  }

 private:
  // Every copy reads the whole chunked run of its source, characters not in use included.
  static_assert(kChunkedRun <= kCapacity + 1);

  void Assign(std::string_view chars) {
    SetLength(0);
    Append(chars);
  }
  void CopyFrom(const Text& other) {
    CopyInChunks(storage_.data(), other.storage_.data(), other.Length());
    storage_[kCapacity] = other.storage_[kCapacity];
  }
  void SetLength(std::size_t length) { storage_[kCapacity] = static_cast<char>(length); }

  // The characters, then the length in the last byte.
  std::array<char, kCapacity + 1> storage_;
};

}  // namespace descfix
