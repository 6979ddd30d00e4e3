/*
 * Reads and writes text through block-file buffers. Input is refilled a block at a time, scanned
 * once for its end-of-text mark and line ends, then handed out as a view into the buffer. Output
 * collects in its buffer until more does not fit, or until the close.
 */
#include "platform/text_file.h"

namespace descfix::platform {
namespace {

constexpr std::uint16_t kDiskFull = 101;

// A text file has no use for a partial line on disk: bytes that do not all fit are a failure.
void FailUnlessAllFit(bool fit) {
  // An error already pending is kept, so disk full does not replace the first cause.
  if (!fit && PendingIoError() == 0) {
    RecordIoError(kDiskFull);
  }
}

void NoteLineEnds(TextInput& input, std::string_view text) {
  if (!input.sawCarriageReturn) {
    input.sawCarriageReturn = text.find('\r') != std::string_view::npos;
    input.sawLineFeed = input.sawLineFeed || text.find('\n') != std::string_view::npos;
  }
}

}  // namespace

void OpenTextInput(TextInput& input, const char* path) {
  OpenBlockFile(input.blocks, path, FileSystem::Access::kRead);
  input.endOfText = 0;
  input.sawCarriageReturn = input.sawLineFeed = false;
}

std::string_view RefilledInput(TextInput& input) {
  BlockFile& blocks = input.blocks;
  if (PendingIoError() == 0 && RefillBlocks(blocks)) {
    const std::string_view read(blocks.buffer.data(), blocks.end);
    const std::size_t mark = read.find(kEndOfText);
    input.endOfText = mark == std::string_view::npos ? blocks.end : mark;
    NoteLineEnds(input, {blocks.buffer.data(), input.endOfText});
  }
  if (PendingIoError() != 0) {
    return {};
  }
  // The view runs to `end`, past any end-of-text mark, so the reader has to check endOfText
  // itself.
  return {blocks.buffer.data() + blocks.next, blocks.end - blocks.next};
}

void CloseTextInput(TextInput& input) {
  CloseBlockFile(input.blocks);
}

void CreateTextOutput(TextOutput& output, const char* path) {
  CreateBlockFile(output.blocks, path, {FileSystem::Creation::Kind::kPrivate, {}});
}

void PutOutputSlowly(TextOutput& output, std::string_view bytes) {
  if (PendingIoError() == 0) {
    FailUnlessAllFit(WriteBlock(output.blocks, bytes.data(), bytes.size()) == bytes.size());
  }
}

void CloseTextOutput(TextOutput& output) {
  // The flush comes before the close so that buffered bytes that do not fit are still reported.
  FailUnlessAllFit(FlushBlocks(output.blocks));
  CloseBlockFile(output.blocks);
}

}  // namespace descfix::platform
