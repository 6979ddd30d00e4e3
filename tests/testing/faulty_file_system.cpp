#include "testing/faulty_file_system.h"

namespace descfix::testing {

void FaultyFileSystem::FailAt(Call call, int nth, int error) {
  faults_.push_back({call, nth, error});
}

void FaultyFileSystem::ShortenWriteAt(int nth, std::size_t bytes) {
  shortWrite_ = {nth, bytes};
}

int FaultyFileSystem::Arrive(Call call) {
  const int ordinal = ++counts_[static_cast<std::size_t>(call)];
  for (const Fault& fault : faults_) {
    if (fault.call == call && fault.nth == ordinal) {
      return fault.error;
    }
  }
  return 0;
}

int FaultyFileSystem::Open(const char* path, Access access, int& handle) {
  if (const int error = Arrive(Call::kOpen)) {
    return error;
  }
  const int error = real_.Open(path, access, handle);
  openHandles_ += error == 0 ? 1 : 0;
  return error;
}

int FaultyFileSystem::Create(const char* path, Links links, int& handle) {
  if (const int error = Arrive(Call::kCreate)) {
    return error;
  }
  const int error = real_.Create(path, links, handle);
  openHandles_ += error == 0 ? 1 : 0;
  return error;
}

int FaultyFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  if (const int error = Arrive(Call::kRead)) {
    return error;
  }
  return real_.Read(handle, buffer, size, delivered);
}

int FaultyFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  if (const int error = Arrive(Call::kWrite)) {
    return error;
  }
  if (shortWrite_ && shortWrite_->first == Count(Call::kWrite) && shortWrite_->second < size) {
    size = shortWrite_->second;
  }
  writeSizes_.push_back(size);
  return real_.Write(handle, buffer, size, taken);
}

int FaultyFileSystem::Close(int handle) {
  // A failed close still releases the handle, as on Linux.
  --openHandles_;
  if (const int error = Arrive(Call::kClose)) {
    real_.Close(handle);
    return error;
  }
  return real_.Close(handle);
}

int FaultyFileSystem::Remove(const char* path) {
  if (const int error = Arrive(Call::kRemove)) {
    return error;
  }
  return real_.Remove(path);
}

int FaultyFileSystem::Inspect(const char* path, Links links, Identity& identity) {
  if (const int error = Arrive(Call::kInspect)) {
    return error;
  }
  return real_.Inspect(path, links, identity);
}

}  // namespace descfix::testing
