/*
 * Passes requests to realloc, counting before comparing, so a failAt_ of 0 refuses none.
 */
#include "testing/faulty_memory.h"

#include <cstdlib>

namespace descfix::testing {

void* FaultyMemory::Resize(void* block, std::size_t size) {
  return ++requests_ == failAt_ ? nullptr : std::realloc(block, size);
}

void FaultyMemory::Release(void* block) {
  std::free(block);
}

}  // namespace descfix::testing
