#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_file_system.h"

namespace descfix::testing {

enum class Call { kOpen, kCreate, kRead, kWrite, kClose, kRemove, kInspect };

// The real file system with one call, chosen by kind and ordinal, made to fail; it also counts
// the calls and the handles left open.
class FaultyFileSystem final : public platform::FileSystem {
 public:
  // The `nth` call (counting from 1) of `call` fails with `error` and does nothing.
  void FailAt(Call call, int nth, int error);
  // The `nth` write hands only `bytes` to the real file system and reports that count.
  void ShortenWriteAt(int nth, std::size_t bytes);

  int Count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  int OpenHandles() const { return openHandles_; }
  const std::vector<std::size_t>& WriteSizes() const { return writeSizes_; }

  int Open(const char* path, Access access, int& handle) override;
  int Create(const char* path, Links links, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int Close(int handle) override;
  int Remove(const char* path) override;
  int Inspect(const char* path, Links links, Identity& identity) override;

 private:
  struct Fault {
    Call call;
    int nth;
    int error;
  };

  // Counts the call and gives the error it must fail with, or 0.
  int Arrive(Call call);

  platform::PosixFileSystem real_;
  std::vector<Fault> faults_;
  std::optional<std::pair<int, std::size_t>> shortWrite_;
  std::array<int, 7> counts_{};
  int openHandles_ = 0;
  std::vector<std::size_t> writeSizes_;
};

using ScopedFileSystem = platform::ScopedReplacement<platform::FileSystem>;

}  // namespace descfix::testing
