// An array of plain values that grows through the system's memory service.
#pragma once

#include <cstddef>
#include <type_traits>

#include "system/memory.h"

namespace descfix {

// Values of a plain type, as many as a run needs, in storage that grows by the system's memory
// service: nothing here brings in the C++ run-time library.
template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "moved as bytes when the storage grows");

 public:
  GrowingArray() = default;
  ~GrowingArray() { system::Installed<system::Memory>().Release(items_); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;

  // False, and nothing added, when there is no memory for it.
  bool Add(const T& item) {
    if (size_ == room_) {
      const std::size_t room = room_ == 0 ? 16 : 2 * room_;
      T* const grown =
          static_cast<T*>(system::Installed<system::Memory>().Resize(items_, room * sizeof(T)));
      if (grown == nullptr) {
        return false;
      }
      items_ = grown;
      room_ = room;
    }
    items_[size_++] = item;
    return true;
  }

  std::size_t Size() const { return size_; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

 private:
  T* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

}  // namespace descfix
