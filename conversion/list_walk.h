// The walk over a list a line at a time, with the count of lines read on the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/list_faults.h"
#include "conversion/text_lines.h"
#include "dos/line_model.h"
#include "dos/text_file.h"
#include "run_end/run_end.h"
#include "support/decimal_counter.h"
#include "support/text.h"

namespace descfix {

// The count of lines read, at column 21 of row 9, as it stands after each line, until
// StopShowingLineCount puts it there as it ends. It is put into the screen only when the screen
// is shown (screen/console.h), which is the same to whoever watches and spares the run a
// screen write a line.
void ShowLineCount(const DecimalCounter& count);
void StopShowingLineCount();

// The count on show is about to wrap to 0: it goes into the screen at once, so that the digits
// that the shorter counts after the wrap leave standing are those of its last value, as when
// every count is written.
void LineCountWraps();

// Adds a line read to the count on show.
inline void CountLine(DecimalCounter& count) {
  if (count.Value() == UINT32_MAX) [[unlikely]] {
    LineCountWraps();
  }
  count.Increment();
}

// The check points of a walk through a list, after each look into its buffer (a read of the
// file where the buffer holds nothing more): where a line is to begin, inside a line, and inside
// a line past the characters that a text holds.
struct WalkPoints {
  CodeLocation afterAtTextEnd;
  CodeLocation afterReadLine;
  CodeLocation afterReadRestOfLine;
};

// Reads the list a line at a time up to the end of its text, the count of lines read on show
// (ShowLineCount), and hands each line's text and end to `lines` (ReadLines: LineText, LineEnded
// and Taken), each line counted as it ends. Returns the message that refuses a list that the
// line model cannot carry over whole (EndFault), read to its end; empty when it can.
template <typename Lines>
Refusal WalkList(dos::TextInput& list, DecimalCounter& count, WalkPoints points, Lines& lines) {
  struct Counted {
    Lines& lines;
    DecimalCounter& count;
    WalkPoints points;

    void LineText(std::string_view piece) { lines.LineText(piece); }
    bool LineEnded(dos::LineEnd end, std::string_view bytes) {
      CountLine(count);
      lines.LineEnded(end, bytes);
      return true;
    }
    void Read(const dos::LineSplit<Counted>& split) {
      if (split.AtLineStart()) {
        StopOnIoError(points.afterAtTextEnd);
      } else {
        StopOnIoError(split.LineLength() > Text::kCapacity ? points.afterReadRestOfLine
                                                           : points.afterReadLine);
      }
    }
    void Taken() { lines.Taken(); }
  };
  ShowLineCount(count);
  Counted counted{lines, count, points};
  ReadLines(list, counted);
  StopShowingLineCount();
  return EndFault(list);
}

}  // namespace descfix
