#pragma once

#include "platform/text_file.h"
#include "support/text.h"

namespace descfix {

// A CR, or a CR and the LF right after it, ends a line; a lone LF is an ordinary character. A
// 1Ah byte, or the end of the data, ends the list: nothing after it is read.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

struct LineRead {
  Text text;
  // The line had more characters than a text holds; `text` has the first 255 of them.
  bool cut = false;
};

// True when the next byte is a 1Ah or there is none.
bool AtTextEnd(platform::TextInput& input);

// Reads the line's text, then skips the rest of the line and its line end.
LineRead ReadTextLine(platform::TextInput& input);

// Reads the rest of the text up to its end, as lines, so that what it holds is known.
void SkipToTextEnd(platform::TextInput& input);

// Once the text has been read to its end: true when it holds an LF and no CR, so that its lines
// end in LF alone and it reads as one line.
bool HasUnixLineEnds(const platform::TextInput& input);

// At the text's end: true when the file goes on after it with anything but 1Ah bytes. Reads the
// rest of the file.
bool TextFollowsTheEnd(platform::TextInput& input);

// Writes the text's bytes as they are, then CR LF.
void WriteTextLine(platform::TextOutput& output, const Text& line);

}  // namespace descfix
