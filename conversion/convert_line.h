#pragma once

#include "platform/text_file.h"
#include "support/text.h"

namespace descfix {

// One list line through the continuation-line rule into the output: a continuation line in its
// "+" form, every other line as it was read, without a copy. True when the line was rewritten.
bool ConvertLine(const Text& line, platform::TextOutput& output);

}  // namespace descfix
