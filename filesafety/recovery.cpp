// The list against its two texts, read side by side a block at a time.
#include "filesafety/recovery.h"

#include <algorithm>
#include <array>

#include "dos/io_error.h"
#include "filesafety/copy_file_blocks.h"
#include "support/checksum.h"

namespace descfix {
namespace {

using system::FileSystem;

// As many bytes as there are, up to `size`: fewer only at the end of the file.
std::size_t ReadFull(dos::BlockFile& file, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t delivered = dos::ReadBlock(file, buffer + got, size - got);
    if (delivered == 0) {
      break;
    }
    got += delivered;
  }
  return got;
}

std::uint64_t SizeOf(const dos::File& file) {
  FileSystem::Status status;
  dos::InspectOpenFile(file, status);
  return status.size;
}

}  // namespace

ListStands HowTheListStands(const dos::File& list, const dos::File& original,
                            const dos::File& converted) {
  const std::uint64_t listSize = SizeOf(list);
  const std::uint64_t convertedSize = SizeOf(converted);
  const std::uint64_t longer = std::max(SizeOf(original), convertedSize);
  dos::BlockFile held;
  dos::BlockFile own;
  dos::BlockFile made;
  dos::ReopenBlockFile(held, list, FileSystem::Access::kRead);
  dos::ReopenBlockFile(own, original, FileSystem::Access::kRead);
  dos::ReopenBlockFile(made, converted, FileSystem::Access::kRead);
  bool isConverted = listSize == convertedSize;
  bool isMixed = listSize <= longer;
  std::array<char, kCopyBlockSize> listBytes;
  std::array<char, kCopyBlockSize> ownBytes;
  std::array<char, kCopyBlockSize> madeBytes;
  while (isMixed && dos::PendingIoError() == 0) {
    const std::size_t count = ReadFull(held, listBytes.data(), listBytes.size());
    if (count == 0) {
      break;
    }
    const std::size_t ownCount = ReadFull(own, ownBytes.data(), count);
    const std::size_t madeCount = ReadFull(made, madeBytes.data(), count);
    for (std::size_t at = 0; at < count; ++at) {
      const bool asConverted = at < madeCount && listBytes[at] == madeBytes[at];
      // Past its own text a list made longer for its conversion holds zeros until written.
      const bool asOwn = at < ownCount ? listBytes[at] == ownBytes[at] : listBytes[at] == '\0';
      isConverted = isConverted && asConverted;
      isMixed = isMixed && (asConverted || asOwn);
    }
  }
  dos::CloseBlockFile(made);
  dos::CloseBlockFile(own);
  dos::CloseBlockFile(held);
  if (isConverted && isMixed) {
    return ListStands::kConverted;
  }
  return isMixed ? ListStands::kHalfWritten : ListStands::kChanged;
}

std::uint64_t ChecksumOf(const dos::File& file) {
  Checksum sum;
  dos::ReadEveryBuffer(file, [&](std::string_view bytes) { sum.Add(bytes); });
  return sum.Value();
}

}  // namespace descfix
