#include "platform/text_file.h"

namespace descfix::platform {
namespace {

constexpr std::uint16_t kDiskFull = 101;

// A text file has no use for a partial line on disk: bytes that do not all fit are a failure.
void FailUnlessAllFit(bool fit) {
  if (!fit && PendingIoError() == 0) {
    RecordIoError(kDiskFull);
  }
}

}  // namespace

void OpenTextInput(TextInput& input, const char* path) {
  OpenBlockFile(input.blocks, path, FileSystem::Access::kRead);
  input.endOfText = 0;
}

std::string_view RefilledInput(TextInput& input) {
  BlockFile& blocks = input.blocks;
  if (PendingIoError() == 0 && RefillBlocks(blocks)) {
    const std::size_t mark = std::string_view(blocks.buffer.data(), blocks.end).find(kEndOfText);
    input.endOfText = mark == std::string_view::npos ? blocks.end : mark;
  }
  if (PendingIoError() != 0) {
    return {};
  }
  return {blocks.buffer.data() + blocks.next, blocks.end - blocks.next};
}

void CloseTextInput(TextInput& input) {
  CloseBlockFile(input.blocks);
}

void CreateTextOutput(TextOutput& output, const char* path) {
  CreateBlockFile(output.blocks, path, FileSystem::Links::kRefuse);
}

void PutOutputSlowly(TextOutput& output, std::string_view bytes) {
  if (PendingIoError() == 0) {
    FailUnlessAllFit(WriteBlock(output.blocks, bytes.data(), bytes.size()) == bytes.size());
  }
}

void CloseTextOutput(TextOutput& output) {
  FailUnlessAllFit(FlushBlocks(output.blocks));
  CloseBlockFile(output.blocks);
}

}  // namespace descfix::platform
