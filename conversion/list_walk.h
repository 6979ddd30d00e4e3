// The walk over a list a line at a time, with the count of lines read on the screen.
#pragma once

#include <cstdint>

#include "conversion/list_faults.h"
#include "conversion/text_lines.h"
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

// The check points of a walk through a list: after the look for the text's end, and after a
// line is read.
struct WalkPoints {
  CodeLocation afterAtTextEnd;
  CodeLocation afterReadLine;
};

// Reads the list a line at a time up to the end of its text, the count of lines read on show
// (ShowLineCount), and hands each line to `take`, which reads on from `list` a line longer than
// a text. Returns the message that refuses a list that the line model cannot carry over whole
// (EndFault), read to its end; empty when it can.
template <typename Take>
Refusal WalkList(dos::TextInput& list, DecimalCounter& count, WalkPoints points, Take take) {
  ShowLineCount(count);
  for (;;) {
    const bool atEnd = AtTextEnd(list);
    StopOnIoError(points.afterAtTextEnd);
    if (atEnd) {
      break;
    }
    const LineRead line = ReadTextLine(list);
    StopOnIoError(points.afterReadLine);
    CountLine(count);
    take(line);
  }
  StopShowingLineCount();
  return EndFault(list);
}

}  // namespace descfix
