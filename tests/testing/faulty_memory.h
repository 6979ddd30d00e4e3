#pragma once

#include <cstddef>

#include "system/memory.h"

namespace descfix::testing {

// The C library's allocator with one chosen request for room made to find none; it also counts
// the requests.
class FaultyMemory final : public system::Memory {
 public:
  // The `nth` request, counted from 1, finds no memory and leaves its block as it was.
  void FailAt(int nth) { failAt_ = nth; }
  int Requests() const { return requests_; }

  void* Resize(void* block, std::size_t size) override;
  void Release(void* block) override;

 private:
  int failAt_ = 0;
  int requests_ = 0;
};

}  // namespace descfix::testing
