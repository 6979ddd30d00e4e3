/*
 * Requests go to realloc and free, apart from one that an armed flag answers with null; that
 * failure clears both flags, so later requests go through again.
 */
#include "testing/faulty_memory.h"

#include <cstdlib>

namespace descfix::testing {

void* FaultyMemory::Resize(void* block, std::size_t size) {
  ++requests_;
  if (runOutAtTheNext_ || (runOutAtTheFirstGrowth_ && block != nullptr)) {
    runOutAtTheNext_ = false;
    runOutAtTheFirstGrowth_ = false;
    return nullptr;
  }
  return std::realloc(block, size);
}

void FaultyMemory::Release(void* block) {
  std::free(block);
}

}  // namespace descfix::testing
