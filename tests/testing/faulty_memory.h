#pragma once

#include <cstddef>

#include "system/memory.h"

namespace descfix::testing {

// The C library's allocator with one chosen request for room made to find none, which leaves its
// block as it was; it also counts the requests.
class FaultyMemory final : public system::Memory {
 public:
  // The next request finds none: before a run, its first; from a hook of the file system
  // (FaultyFileSystem::BeforeCall), the first once the run has come to that call.
  void RunOutAtTheNext() { runOutAtTheNext_ = true; }
  // The first request that grows a block held already, rather than making a new one.
  void RunOutAtTheFirstGrowth() { runOutAtTheFirstGrowth_ = true; }
  int Requests() const { return requests_; }

  void* Resize(void* block, std::size_t size) override;
  void Release(void* block) override;

 private:
  bool runOutAtTheNext_ = false;
  bool runOutAtTheFirstGrowth_ = false;
  int requests_ = 0;
};

}  // namespace descfix::testing
