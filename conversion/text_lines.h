// The line model of a list: where a line ends, and where the list's text ends.
#pragma once

#include <algorithm>
#include <string_view>

#include "dos/text_file.h"
#include "support/text.h"

namespace descfix {

// A CR, or a CR and the LF right after it, ends a line; a lone LF is an ordinary character. A
// 1Ah byte, or the end of the data, ends the list: nothing after it is read.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

struct LineRead {
  Text text;
  // The line has more characters than a text holds: `text` has the first 255 of them, and the
  // rest, with the line end, is still to be read (ReadRestOfLine).
  bool cut = false;
};

// True when the next byte is a 1Ah or there is none.
bool AtTextEnd(dos::TextInput& input);

// Reads the line's text, as much of it as a text holds, then skips its line end; a longer line is
// left standing after its first 255 characters.
LineRead ReadTextLine(dos::TextInput& input);

// Consumes a CR and the LF that may follow it; a 1Ah is left for AtTextEnd.
void SkipLineEnd(dos::TextInput& input);

// The length of the line's text within `text`, unread bytes before their end-of-text mark: up to
// the first CR.
inline std::size_t LineEndIn(std::string_view text) {
  return std::min(text.find(kCarriageReturn), text.size());
}

// Reads the rest of a line that ReadTextLine left standing, handing it to `take` a piece at a
// time, as the buffer holds it, then skips its line end.
template <typename Take>
void ReadRestOfLine(dos::TextInput& input, Take take) {
  for (std::string_view text = dos::BufferedText(input).View(); !text.empty();
       text = dos::BufferedText(input).View()) {
    const std::size_t end = LineEndIn(text);
    take(std::string_view(text.data(), end));
    dos::ConsumeInput(input, end);
    if (end < text.size()) {
      break;
    }
  }
  SkipLineEnd(input);
}

// Once the text has been read to its end: true when it holds an LF and no CR, so that its lines
// end in LF alone and it reads as one line.
bool HasUnixLineEnds(const dos::TextInput& input);

// At the text's end: true when the file goes on after it with anything but 1Ah bytes. Reads the
// rest of the file.
bool TextFollowsTheEnd(dos::TextInput& input);

// Writes the text's bytes as they are, then CR LF.
void WriteTextLine(dos::TextOutput& output, const Text& line);

}  // namespace descfix
