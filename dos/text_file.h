// DOS text files read and written through a buffer of their own.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "dos/line_model.h"
#include "support/short_copy.h"

namespace descfix::dos {

// A text file read from its buffer, each buffer seen once through the line model (TextEnds).
class TextInput {
 private:
  friend void ReopenTextInput(TextInput& input, const File& open);
  friend void StartReading(TextInput& input);
  friend ChunkedChars RefilledInput(TextInput& input);
  friend inline ChunkedChars BufferedInput(TextInput& input);
  friend inline ChunkedChars BufferedText(TextInput& input);
  friend inline void ConsumeInput(TextInput& input, std::size_t count);
  friend const TextEnds& EndsOf(const TextInput& input);
  friend void CloseTextInput(TextInput& input);

  BlockFile blocks_;
  // Where the buffer's text ends: at its first end-of-text mark, or where what it holds ends.
  // The mark is looked for once a buffer, so that reading a line needs to look for its line end
  // only.
  const char* textEnd_ = nullptr;
  TextEnds ends_;
};

// A text file written into its buffer.
class TextOutput {
 private:
  friend void CreateTextOutput(TextOutput& output, const char* path);
  friend inline void PutOutput(TextOutput& output, std::string_view bytes);
  friend void PutOutputSlowly(TextOutput& output, std::string_view bytes);
  friend inline std::size_t OutputRoom(const TextOutput& output);
  friend void FinishTextOutput(TextOutput& output);
  friend BlockFile& WrittenFile(TextOutput& output);

  // The bytes go into the buffer with `Copy` when they fit and no error is pending.
  template <void (*Copy)(char*, const char*, std::size_t)>
  void Put(std::string_view bytes);

  BlockFile blocks_;
};

// Like the file services, every operation here does nothing while an I/O error is pending and
// records the code of its own failure. A text is read from an open file, from its start, through
// a handle of its own (ReopenFile).
void ReopenTextInput(TextInput& input, const File& open);

ChunkedChars RefilledInput(TextInput& input);

// The bytes read ahead and not yet consumed, reading more when none are left; none at the end of
// the file or when an I/O error is pending. Called several times a line, so the common case is
// inline.
inline ChunkedChars BufferedInput(TextInput& input) {
  const ChunkedChars unread = input.blocks_.Unread();
  if (unread.Size() != 0 && PendingIoError() == 0) {
    return unread;
  }
  return RefilledInput(input);
}

// BufferedInput up to the first end-of-text mark; none once past it. Inline even where the
// compiler would judge it too large, as a call a line costs more than the rest of its test.
[[gnu::always_inline]] inline ChunkedChars BufferedText(TextInput& input) {
  const ChunkedChars bytes = BufferedInput(input);
  return bytes.First(
      bytes.Data() <= input.textEnd_ ? static_cast<std::size_t>(input.textEnd_ - bytes.Data()) : 0);
}

inline void ConsumeInput(TextInput& input, std::size_t count) {
  input.blocks_.Consume(count);
}

// What the bytes read so far tell of the text's ends.
const TextEnds& EndsOf(const TextInput& input);

void CloseTextInput(TextInput& input);

// Always a new file, of its owner's alone, made over whatever stands at its name but a directory
// (FileSystem::Creation::Kind::kReplacing).
void CreateTextOutput(TextOutput& output, const char* path);
// Taken about once a buffer; kept out of line so that the inline path stays short.
[[gnu::cold]] void PutOutputSlowly(TextOutput& output, std::string_view bytes);

template <void (*Copy)(char*, const char*, std::size_t)>
inline void TextOutput::Put(std::string_view bytes) {
  if (PendingIoError() != 0 || !blocks_.Buffer<Copy>(bytes.data(), bytes.size())) {
    PutOutputSlowly(*this, bytes);
  }
}

inline void PutOutput(TextOutput& output, std::string_view bytes) {
  output.Put<CopyShort>(bytes);
}

// How many bytes more the output takes before it is written to its file.
inline std::size_t OutputRoom(const TextOutput& output) {
  return output.blocks_.Room();
}

// Writes out what is still buffered. A program that ends without it leaves that output unwritten.
void FinishTextOutput(TextOutput& output);

// The file under the text, to be read back, synced or removed whole once it is finished.
BlockFile& WrittenFile(TextOutput& output);

}  // namespace descfix::dos
