#include "conversion/text_lines.h"

#include <string_view>

#include "support/text_utilities.h"

namespace descfix {
namespace {

using platform::BufferedInput;
using platform::ConsumeInput;

// The length of the line's text within `bytes`, the unread part of the input's buffer: up to the
// first CR, or to the end-of-data mark that the buffer was searched for when it was read.
std::size_t LineEndIn(const platform::TextInput& input, std::string_view bytes) {
  const std::string_view text = Slice(bytes, 0, input.endOfText - input.blocks.next);
  const std::size_t carriageReturn = text.find(kCarriageReturn);
  return carriageReturn == std::string_view::npos ? text.size() : carriageReturn;
}

// Consumes a CR and the LF that may follow it; a 1Ah is left for AtTextEnd.
void SkipLineEnd(platform::TextInput& input) {
  std::string_view bytes = BufferedInput(input);
  if (bytes.empty() || bytes.front() != kCarriageReturn) {
    return;
  }
  ConsumeInput(input, 1);
  bytes = BufferedInput(input);
  if (!bytes.empty() && bytes.front() == kLineFeed) {
    ConsumeInput(input, 1);
  }
}

}  // namespace

bool AtTextEnd(platform::TextInput& input) {
  const std::string_view bytes = BufferedInput(input);
  return bytes.empty() || bytes.front() == kEndOfData;
}

LineRead ReadTextLine(platform::TextInput& input) {
  LineRead line;
  // A line may run across several buffer fills.
  for (std::string_view bytes = BufferedInput(input); !bytes.empty();
       bytes = BufferedInput(input)) {
    const std::size_t end = LineEndIn(input, bytes);
    const std::size_t room = Text::kCapacity - line.text.Length();
    if (end > room) {
      line.cut = true;
    }
    line.text.AppendFromChunkedBuffer(Slice(bytes, 0, end));
    ConsumeInput(input, end);
    if (end < bytes.size()) {
      break;
    }
  }
  SkipLineEnd(input);
  return line;
}

void SkipToTextEnd(platform::TextInput& input) {
  while (!AtTextEnd(input)) {
    ReadTextLine(input);
  }
}

bool HasUnixLineEnds(const platform::TextInput& input) {
  return input.sawLineFeed && !input.sawCarriageReturn;
}

bool TextFollowsTheEnd(platform::TextInput& input) {
  for (std::string_view bytes = BufferedInput(input); !bytes.empty();
       bytes = BufferedInput(input)) {
    if (bytes.find_first_not_of(kEndOfData) != std::string_view::npos) {
      return true;
    }
    ConsumeInput(input, bytes.size());
  }
  return false;
}

void WriteTextLine(platform::TextOutput& output, const Text& line) {
  platform::PutChunkedOutput(output, line.View());
  platform::PutOutput(output, "\r\n");
}

}  // namespace descfix
