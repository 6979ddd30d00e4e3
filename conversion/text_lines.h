// A list's lines read from a text file's buffer through the line model (dos/line_model.h), each
// where it lies in the buffer, and what the file holds past its text.
#pragma once

#include "dos/line_model.h"
#include "dos/text_file.h"
#include "support/text.h"

namespace descfix {

// Reads the text of `input`, from where it stands to its end, through the line model, a buffer
// at a time: each line's text, in the pieces it lies in, to `lines.LineText(piece)`, and its end
// to `lines.LineEnded(end, bytes)` (dos::LineSplit). `lines.Read(split)` is called after each
// look into the buffer, which reads the file where the buffer holds nothing more, and
// `lines.Taken()` once the buffer's text has been taken, before the buffer is read into again:
// until then the pieces stay where they are. The end mark, if any, is left unread.
template <typename Lines>
void ReadLines(dos::TextInput& input, Lines& lines) {
  dos::LineSplit<Lines> split(lines);
  for (;;) {
    const ChunkedChars text = dos::BufferedText(input);
    lines.Read(split);
    if (text.Size() == 0) {
      break;
    }
    split.Take(text.View());
    lines.Taken();
    dos::ConsumeInput(input, text.Size());
  }
  split.Finish();
  lines.Taken();
}

// Once the text has been read to its end: true when it holds an LF and no CR, so that its lines
// end in LF alone and it reads as one line.
inline bool HasUnixLineEnds(const dos::TextInput& input) {
  return dos::EndsOf(input).UnixLineEnds();
}

// At the text's end: true when the file goes on after it with anything but 1Ah bytes. Reads on
// until that is known.
bool TextFollowsTheEnd(dos::TextInput& input);

}  // namespace descfix
