// The memory a run grows, which a test can replace to make one request find none.
#pragma once

#include <cstddef>

#include "system/replaceable.h"

namespace descfix::system {

// The storage a run grows as it goes, from the C library's allocator, which the program has of
// its own on every system: the one way the run asks for memory, so that a test can make one
// request find none.
class Memory {
 public:
  // `block` (nullptr for none yet) with room for `size` bytes, moved if need be; nullptr, with
  // `block` left as it was, when there is no memory for it.
  virtual void* Resize(void* block, std::size_t size) = 0;
  virtual void Release(void* block) = 0;

 protected:
  // Never destroyed through the interface: each instance is a static object or a test's own.
  ~Memory() = default;
};

template <>
Memory* Slot<Memory>::installed;

}  // namespace descfix::system
