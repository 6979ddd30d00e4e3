#include "conversion/text_lines.h"

#include <cstring>
#include <string_view>

namespace descfix {
namespace {

using platform::BufferedInput;
using platform::ConsumeInput;

// Lines are short and buffers long: two vectorised searches beat one byte-by-byte scan.
std::size_t LineEndIn(std::string_view bytes) {
  const void* carriageReturn = std::memchr(bytes.data(), kCarriageReturn, bytes.size());
  const std::size_t end =
      carriageReturn == nullptr
          ? bytes.size()
          : static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - bytes.data());
  const void* endOfData = std::memchr(bytes.data(), kEndOfData, end);
  return endOfData == nullptr
             ? end
             : static_cast<std::size_t>(static_cast<const char*>(endOfData) - bytes.data());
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
    const std::size_t end = LineEndIn(bytes);
    const std::size_t room = Text::kCapacity - line.text.Length();
    if (end > room) {
      line.cut = true;
    }
    line.text.Append(bytes.substr(0, end));
    ConsumeInput(input, end);
    if (end < bytes.size()) {
      break;
    }
  }
  SkipLineEnd(input);
  return line;
}

void WriteTextLine(platform::TextOutput& output, const Text& line) {
  platform::PutOutput(output, line.View());
  platform::PutOutput(output, "\r\n");
}

}  // namespace descfix
