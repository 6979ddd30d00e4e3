// The memory service on the C library's allocator.
#include "system/memory.h"

#include <cstdlib>

namespace descfix::system {
namespace {

class LibraryMemory final : public Memory {
 public:
  void* Resize(void* block, std::size_t size) override { return std::realloc(block, size); }
  void Release(void* block) override { std::free(block); }
};

LibraryMemory realMemory;

}  // namespace

template <>
constinit Memory* Slot<Memory>::installed = &realMemory;

}  // namespace descfix::system
