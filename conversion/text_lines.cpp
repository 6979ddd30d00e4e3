// The line model: a list's lines read from a text file's buffer.
#include "conversion/text_lines.h"

#include <string_view>

namespace descfix {
namespace {

using dos::BufferedInput;
using dos::BufferedText;
using dos::ConsumeInput;
using dos::kEndOfText;

}  // namespace

void SkipLineEnd(dos::TextInput& input) {
  std::string_view bytes = BufferedInput(input).View();
  if (bytes.empty() || bytes.front() != kCarriageReturn) {
    return;
  }
  ConsumeInput(input, 1);
  bytes = BufferedInput(input).View();
  if (!bytes.empty() && bytes.front() == kLineFeed) {
    ConsumeInput(input, 1);
  }
}

bool AtTextEnd(dos::TextInput& input) {
  const std::string_view bytes = BufferedInput(input).View();
  return bytes.empty() || bytes.front() == kEndOfText;
}

LineRead ReadTextLine(dos::TextInput& input) {
  LineRead line;
  // A line may run across several buffer fills; it ends at a CR or at the end-of-text mark.
  for (ChunkedChars text = BufferedText(input); text.Size() != 0; text = BufferedText(input)) {
    const std::size_t end = LineEndIn(text.View());
    const std::size_t room = Text::kCapacity - line.text.Length();
    if (end > room) {
      line.text.AppendChunked(text.First(room));
      ConsumeInput(input, room);
      line.cut = true;
      return line;
    }
    line.text.AppendChunked(text.First(end));
    // Most lines end in a CR LF that is in the buffer with them.
    if (end + 1 < text.Size() && text.View()[end + 1] == kLineFeed) {
      ConsumeInput(input, end + 2);
      return line;
    }
    ConsumeInput(input, end);
    if (end < text.Size()) {
      break;
    }
  }
  SkipLineEnd(input);
  return line;
}

bool HasUnixLineEnds(const dos::TextInput& input) {
  return dos::HoldsLineFeedsWithoutCarriageReturns(input);
}

bool TextFollowsTheEnd(dos::TextInput& input) {
  for (std::string_view bytes = BufferedInput(input).View(); !bytes.empty();
       bytes = BufferedInput(input).View()) {
    if (bytes.find_first_not_of(kEndOfText) != std::string_view::npos) {
      return true;
    }
    ConsumeInput(input, bytes.size());
  }
  return false;
}

void WriteTextLine(dos::TextOutput& output, const Text& line) {
  dos::PutChunkedOutput(output, line.Chunked());
  dos::PutOutput(output, "\r\n");
}

}  // namespace descfix
