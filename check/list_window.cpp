// The window on a list's bytes: a large buffer refilled from the file where a read leaves it.
#include "check/list_window.h"

#include <algorithm>
#include <cstring>

#include "dos/io_error.h"
#include "dos/line_model.h"

namespace descfix {

void ListWindow::Open(const dos::File& list) {
  dos::ReopenFile(file_, list, system::FileSystem::Access::kRead);
  start_ = kept_ = searchedTo_ = 0;
  size_ = 0;
  markFound_ = false;
}

void ListWindow::Close() {
  dos::CloseFile(file_);
}

std::string_view ListWindow::At(std::uint64_t offset) {
  if (offset < start_ || offset >= start_ + size_) {
    if (offset == start_ + size_) {
      MakeRoomAt(offset);
    } else {
      MoveTo(offset);
    }
    size_ += dos::ReadBlock(file_, buffer_.data() + size_, kSize - size_);
  }
  if (dos::PendingIoError() != 0 || offset >= start_ + size_) {
    return {};
  }
  const std::size_t skipped = offset - start_;
  return {buffer_.data() + skipped, size_ - skipped};
}

std::string_view ListWindow::TextAt(std::uint64_t offset) {
  const std::string_view bytes = At(offset);
  const std::uint64_t end = offset + bytes.size();
  if (!markFound_ && searchedTo_ < end) {
    const std::size_t searched = searchedTo_ > offset ? searchedTo_ - offset : 0;
    const std::size_t mark =
        searched + dos::TextEndIn({bytes.data() + searched, bytes.size() - searched});
    markFound_ = mark != bytes.size();
    searchedTo_ = offset + mark;
  }
  return {bytes.data(), static_cast<std::size_t>(std::clamp(searchedTo_, offset, end) - offset)};
}

void ListWindow::MakeRoomAt(std::uint64_t offset) {
  // Half the buffer at least is left for what is read next, so that a read is never small.
  if (kept_ < start_ || kept_ > offset || offset - kept_ > kSize / 2) {
    start_ = offset;
    size_ = 0;
    return;
  }
  const std::size_t keep = offset - kept_;
  std::memmove(buffer_.data(), buffer_.data() + (kept_ - start_), keep);
  start_ = kept_;
  size_ = keep;
}

void ListWindow::MoveTo(std::uint64_t offset) {
  dos::SeekFile(file_, offset);
  start_ = offset;
  size_ = 0;
}

}  // namespace descfix
