#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace descfix {

// A length-counted string of 0 to 255 single-byte characters, of any byte value, held by value.
// Storing or joining past the capacity keeps the first 255 characters and reports nothing: that
// is the contract every caller relies on, so no operation here can fail.
class Text {
 public:
  static constexpr std::size_t kCapacity = 255;

  Text() = default;
  Text(std::string_view chars) { Assign(chars); }  // NOLINT: texts convert from literals freely.

  // Copies move only the characters in use; a text is copied several times per list line.
  Text(const Text& other) { Assign(other.View()); }
  Text& operator=(const Text& other) {
    Assign(other.View());
    return *this;
  }

  std::size_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  std::string_view View() const { return {chars_.data(), length_}; }

  // Positions count from 1, as everywhere in the system.
  unsigned char At(std::size_t position) const {
    return static_cast<unsigned char>(chars_[position - 1]);
  }

  void Append(std::string_view chars) {
    const std::size_t room = kCapacity - length_;
    const std::size_t taken = chars.size() < room ? chars.size() : room;
    std::memcpy(chars_.data() + length_, chars.data(), taken);
    length_ = static_cast<std::uint8_t>(length_ + taken);
  }

  friend Text operator+(Text left, const Text& right) {
    left.Append(right.View());
    return left;
  }
  friend bool operator==(const Text& left, const Text& right) {
    return left.View() == right.View();
  }

 private:
  void Assign(std::string_view chars) {
    length_ = 0;
    Append(chars);
  }

  std::uint8_t length_ = 0;
  std::array<char, kCapacity> chars_;
};

}  // namespace descfix
