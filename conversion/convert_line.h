// One line of a list through the continuation-line rule into the converted copy.
#pragma once

#include "conversion/text_lines.h"
#include "dos/text_file.h"
#include "support/text.h"

namespace descfix {

// One list line through the continuation-line rule into the output: a continuation line in its
// "+" form, every other line as it was read, without a copy. `line` is what ReadTextLine gave:
// a line that goes on past it is read on from `input`, the rule applied to the whole line as it
// streams through, in bounded memory whatever its length. True when the line was rewritten.
bool ConvertLine(const LineRead& line, dos::TextInput& input, dos::TextOutput& output);

}  // namespace descfix
