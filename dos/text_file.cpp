// The text files' buffers, filled from and emptied into the file services.
#include "dos/text_file.h"

namespace descfix::dos {
namespace {

// A text file has no use for a partial line on disk: bytes that do not all fit are a failure.
void FailUnlessAllFit(bool fit, const BlockFile& file) {
  // A code already pending is kept, so disk full is recorded only for a write that came up short
  // without an error of its own.
  if (!fit && PendingIoError() == 0) {
    RecordIoError(dos_code::kDiskFull, LastFailure(), file.Underlying().name);
  }
}

}  // namespace

void StartReading(TextInput& input) {
  input.textEnd_ = nullptr;
  input.ends_ = TextEnds{};
}

void ReopenTextInput(TextInput& input, const File& open) {
  ReopenBlockFile(input.blocks_, open, system::FileSystem::Access::kRead);
  StartReading(input);
}

ChunkedChars RefilledInput(TextInput& input) {
  if (PendingIoError() == 0 && RefillBlocks(input.blocks_)) {
    const std::string_view text = input.ends_.See(input.blocks_.Unread().View());
    input.textEnd_ = text.data() + text.size();
  }
  if (PendingIoError() != 0) {
    return input.blocks_.Unread().First(0);
  }
  return input.blocks_.Unread();
}

const TextEnds& EndsOf(const TextInput& input) {
  return input.ends_;
}

void CloseTextInput(TextInput& input) {
  CloseBlockFile(input.blocks_);
}

void CreateTextOutput(TextOutput& output, const char* path) {
  CreateBlockFile(output.blocks_, path, {system::FileSystem::Creation::Kind::kReplacing, {}});
}

void PutOutputSlowly(TextOutput& output, std::string_view bytes) {
  // Put also lands here because of a pending error, and the bytes are then dropped.
  if (PendingIoError() == 0) {
    FailUnlessAllFit(WriteBlock(output.blocks_, bytes.data(), bytes.size()) == bytes.size(),
                     output.blocks_);
  }
}

void FinishTextOutput(TextOutput& output) {
  FailUnlessAllFit(FlushBlocks(output.blocks_), output.blocks_);
}

BlockFile& WrittenFile(TextOutput& output) {
  return output.blocks_;
}

}  // namespace descfix::dos
