#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_services.h"
#include "platform/io_error.h"
#include "platform/short_copy.h"

namespace descfix::platform {

// A text file is a block file whose buffer a line is read from and written to in place; both
// buffers live in their owner's frame.
inline constexpr std::size_t kTextBufferSize = BlockFile::kBufferSize;

// 1Ah, the end-of-text mark of a DOS text file.
inline constexpr char kEndOfText = '\x1A';

struct TextInput {
  BlockFile blocks;
  // Where the first end-of-text mark stands in the buffer; `end` when there is none. Looked for
  // once a buffer, so that reading a line needs to look for its line end only.
  std::size_t endOfText = 0;
  // Whether the text read so far, up to its end-of-text mark, holds a CR or an LF. Looked for
  // once a buffer until a CR has been seen; only a list with no CR needs to know of its LFs.
  bool sawCarriageReturn = false;
  bool sawLineFeed = false;
};

struct TextOutput {
  BlockFile blocks;
};

// Like the file services, every operation here does nothing while an I/O error is pending and
// records the code of its own failure.
void OpenTextInput(TextInput& input, const char* path);

std::string_view RefilledInput(TextInput& input);

// The bytes read ahead and not yet consumed, reading more when none are left; empty at the end
// of the file or when an I/O error is pending. Called several times a line, so the common case
// is inline.
inline std::string_view BufferedInput(TextInput& input) {
  const BlockFile& blocks = input.blocks;
  if (blocks.next != blocks.end && PendingIoError() == 0) {
    return {blocks.buffer.data() + blocks.next, blocks.end - blocks.next};
  }
  return RefilledInput(input);
}

inline void ConsumeInput(TextInput& input, std::size_t count) {
  input.blocks.next += count;
}
void CloseTextInput(TextInput& input);

// Always a new file, of its owner's alone (FileSystem::Creation::Kind::kPrivate).
void CreateTextOutput(TextOutput& output, const char* path);
// Taken about once a buffer; kept out of line so that the inline path stays short.
[[gnu::cold]] void PutOutputSlowly(TextOutput& output, std::string_view bytes);

namespace detail {

// The bytes go into the buffer with `Copy` when they fit and no error is pending.
template <void (*Copy)(char*, const char*, std::size_t)>
inline void PutCopied(TextOutput& output, std::string_view bytes) {
  BlockFile& blocks = output.blocks;
  if (bytes.size() <= kTextBufferSize - blocks.end && PendingIoError() == 0) {
    Copy(blocks.buffer.data() + blocks.end, bytes.data(), bytes.size());
    blocks.end += bytes.size();
    return;
  }
  PutOutputSlowly(output, bytes);
}

}  // namespace detail

inline void PutOutput(TextOutput& output, std::string_view bytes) {
  detail::PutCopied<CopyShort>(output, bytes);
}

// PutOutput, for bytes that can be copied from in whole chunks, as a text's can.
inline void PutChunkedOutput(TextOutput& output, std::string_view bytes) {
  detail::PutCopied<CopyInChunks>(output, bytes);
}

// Writes out what is still buffered before closing. A program that ends without closing leaves
// that output unwritten.
void CloseTextOutput(TextOutput& output);

}  // namespace descfix::platform
